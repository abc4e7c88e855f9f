// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CMainFrame.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <stdexcept>

#include "app/CAboutBox.h"
#include "app/Commands.h"
#include "app/HelpContents.h"
#include "app/Preferences.h"
#include "burn/BurnThread.h"
#include "burn/ui/CBurnDVDA.h"
#include "compilation/AddFiles.h"
#include "controls/ControlLookup.h"
#include "controls/DialogFonts.h"
#include "controls/ImageResources.h"
#include "dvdv/VideoZoneJob.h"
#include "pages/CompilationPage.h"
#include "platform/MessageBox.h"
#include "platform/ui/HtmlHelpQt.h"
#include "rip/ui/CGrabAudio.h"
#include "ui_128.h"

namespace app {

namespace {

struct CommandText {
  int id;
  const char* text;    // menu text
  const char* prompt;  // status-bar prompt (string resource of the same number)
};

constexpr CommandText kCommands[] = {
    {ID_NEW_COMPILATION, "&New compilation", "New compilation"},
    {ID_GRAB, "CD-Audio &ripping", "CD-Audio &ripping"},
    {ID_ADD_AUDIO_FILES, "Add audio &files...",
     "Add WAV, AIFF or FLAC files, or an album's CUE sheet, to the highlighted group"},
    {ID_ADD_AUDIO_GROUP, "Add audio files as a ne&w group...",
     "Add WAV, AIFF or FLAC files, or an album's CUE sheet, as a new group"},
    {ID_DELETE_GROUP, "&Delete group", "Delete group"},
    {ID_BURN, "&Burning DVD-Audio", "Burning DVD-Audio"},
    {ID_APP_EXIT, "E&xit\tAlt+X", "Quit the application; prompts to save documents\nExit"},
    {ID_HELP_CONTENTS, "&Contents\tF1", ""},
    {ID_APP_ABOUT, "&About...", "Display program information, version number and copyright\nAbout"},
};

// The dialog-bar buttons with their icons, in the order they are set up.
constexpr std::pair<int, unsigned> kBarButtons[] = {
    {ID_NEW_COMPILATION, 148}, {ID_GRAB, 150},  {ID_DELETE_GROUP, 151}, {ID_BURN, 152},
    {ID_HELP_CONTENTS, 153},   {ID_ABOUT, 154},
};

}  // namespace

CMainFrame::CMainFrame(kit::StartOptions kitOptions)
    : m_kitOptions(std::move(kitOptions)), m_workingDirectory([this] { PostClose(); }, this) {
  setObjectName(QStringLiteral("CMainFrame"));
  controls::InstallDialogFontSubstitutes();
}

CMainFrame::~CMainFrame() {
  // The pages go before the compilation and the directory they show and use.
  delete m_grabPage;
  delete m_burnPage;
  if (m_kitStarted) devices::ShutDownKit();
}

bool CMainFrame::LoadFrame() { return OnCreate() == 0; }

int CMainFrame::OnCreate() {
  setWindowIcon(controls::LoadIconResource(128));
  setWindowTitle(QString::fromLatin1(platform::kAppTitle));
  // The page area: the pages lie in it and fill it. Every page works from its template's size
  // up (smaller, their controls would overlap), so a frame smaller than that, as on a small or
  // highly scaled screen, scrolls the page area instead of squeezing the pages.
  m_pageScroller = new QScrollArea(this);
  m_pageScroller->setObjectName(QStringLiteral("PageScroller"));
  m_pageScroller->setFrameShape(QFrame::NoFrame);
  m_pageScroller->setFocusPolicy(Qt::NoFocus);
  m_pageScroller->setWidgetResizable(true);
  m_pageArea = new QWidget;
  m_pageArea->setObjectName(QStringLiteral("PageArea"));
  m_pageArea->setMinimumSize(pages::kMinimumPageArea);
  // The page is laid out again whenever the area's size changes, the scroll bars coming or going.
  m_pageArea->installEventFilter(this);
  m_pageScroller->setWidget(m_pageArea);
  setCentralWidget(m_pageScroller);

  m_compilationPage = new pages::CompilationPage(*this, m_pageArea);
  m_compilationPage->setObjectName(QStringLiteral("CompilationPage"));
  m_compilationPage->show();

  if (!CreateDialogBar()) return -1;

  m_statusBar = new QStatusBar(this);
  // The idle text sits under the temporary messages: the menu prompts cover it while shown.
  m_statusText = new QLabel(tr("Ready"));
  m_statusBar->addWidget(m_statusText, 1);
  setStatusBar(m_statusBar);

  CreateMenuAndCommands();

  bool failed = false;
  DiscoverDrivesIntoSelector(&failed);
  if (failed) return 0;  // the message is shown and the close request is posted

  compilation::SweepStaleDirectories();
  m_workingDirectory.CreateWorkingDirectory();

  OnUpdateCommands();
  setFocus();
  return 0;
}

bool CMainFrame::CreateDialogBar() {
  m_dialogBar = new QWidget;
  m_dialogBarUi = std::make_unique<Ui::Dialog128>();
  m_dialogBarUi->setupUi(m_dialogBar);
  m_dialogBar->setObjectName(QStringLiteral("DialogBar"));
  m_dialogBar->setFixedSize(m_dialogBar->size());

  for (std::size_t i = 0; i < std::size(kBarButtons); ++i) {
    const auto [id, icon] = kBarButtons[i];
    auto* button = controls::FindControl<QPushButton>(m_dialogBar, id);
    if (!button) return false;
    controls::CIconButton& themed = m_iconButtons[i];
    themed.AttachControl(button);
    themed.SetImage(icon, 0, true, controls::kImageIcon);
    button->setToolTip(button->text());
    button->setText(QString());
    themed.SetFlat(true);
    connect(button, &QPushButton::clicked, this, [this, id = id] {
      if (id == ID_ABOUT)
        OnAbout();
      else
        OnCommand(id);
    });
  }
  m_driveSelector = controls::FindControl<QComboBox>(m_dialogBar, IDC_DRIVE_SELECTOR);
  if (!m_driveSelector) return false;
  connect(m_driveSelector, &QComboBox::currentIndexChanged, this, &CMainFrame::OnSelchangeDrive);

  // The rebar: one band with a gripper, holding the dialog bar.
  m_reBar = new QToolBar(this);
  m_reBar->setObjectName(QStringLiteral("ReBar"));
  m_reBar->setMovable(true);
  m_reBar->setFloatable(false);
  m_reBar->setAllowedAreas(Qt::TopToolBarArea);
  m_reBar->addWidget(m_dialogBar);
  addToolBar(Qt::TopToolBarArea, m_reBar);
  return true;
}

void CMainFrame::CreateMenuAndCommands() {
  for (const CommandText& c : kCommands) {
    auto* action = new QAction(QString::fromLatin1(c.text), this);
    const QStringList prompt = QString::fromLatin1(c.prompt).split(QLatin1Char('\n'));
    action->setStatusTip(prompt.value(0));
    if (prompt.size() > 1) action->setToolTip(prompt.value(1));
    action->setData(c.id);
    m_actions[c.id] = action;
    addAction(action);  // the accelerators work wherever the focus is in the frame
    const int id = c.id;
    connect(action, &QAction::triggered, this, [this, id] {
      if (id == ID_APP_ABOUT)
        OnAbout();
      else
        OnCommand(id);
    });
  }
  m_actions[ID_APP_EXIT]->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));

  // Whether a burn reads the written disc back and compares it with the compilation; the
  // choice is kept for the next run.
  auto* verify = new QAction(tr("&Verify after burning"), this);
  verify->setCheckable(true);
  verify->setChecked(LoadVerifyAfterBurning());
  verify->setStatusTip(tr("Read the written disc back and compare it with the compilation"));
  verify->setData(ID_VERIFY_AFTER_BURNING);
  m_actions[ID_VERIFY_AFTER_BURNING] = verify;
  connect(verify, &QAction::toggled, this, [](bool on) { SaveVerifyAfterBurning(on); });
  m_actions[ID_HELP_CONTENTS]->setShortcut(QKeySequence(Qt::Key_F1));

  // Whether a burn adds a DVD-Video zone, with its audio and television standard; kept for the
  // next run like the verification. The gauge counts the zone while it is on.
  const dvdv::ZoneOptions zone = LoadVideoZone();
  auto* videoZone = new QAction(tr("Also playable on DVD-&Video players"), this);
  videoZone->setCheckable(true);
  videoZone->setChecked(zone.audio != dvdv::ZoneAudio::kNone);
  videoZone->setStatusTip(
      tr("Add a DVD-Video zone, so that DVD and Blu-ray players, consoles and computers play "
         "the disc too"));
  videoZone->setData(ID_VIDEO_ZONE);
  m_actions[ID_VIDEO_ZONE] = videoZone;
  struct Choice {
    int id;
    const char* text;
    const char* tip;
  };
  const Choice choices[] = {
      {ID_VIDEO_ZONE_LPCM, "LPCM (uncompressed)",
       "The DVD-Video zone's audio as good as the source"},
      {ID_VIDEO_ZONE_AC3, "Dolby Digital (AC-3, smaller)",
       "The DVD-Video zone's audio in Dolby Digital at 448 kbit/s: about a quarter of LPCM"},
      {ID_VIDEO_ZONE_PAL, "PAL (720x576)", "The DVD-Video zone's pictures for PAL televisions"},
      {ID_VIDEO_ZONE_NTSC, "NTSC (720x480)", "The DVD-Video zone's pictures for NTSC televisions"},
  };
  auto* audioChoice = new QActionGroup(this);
  auto* standardChoice = new QActionGroup(this);
  for (const Choice& c : choices) {
    auto* item = new QAction(tr(c.text), this);
    item->setCheckable(true);
    item->setStatusTip(tr(c.tip));
    item->setData(c.id);
    (c.id == ID_VIDEO_ZONE_LPCM || c.id == ID_VIDEO_ZONE_AC3 ? audioChoice : standardChoice)
        ->addAction(item);
    m_actions[c.id] = item;
  }
  m_actions[zone.audio == dvdv::ZoneAudio::kAc3 ? ID_VIDEO_ZONE_AC3 : ID_VIDEO_ZONE_LPCM]
      ->setChecked(true);
  m_actions[zone.standard == dvdv::VideoStandard::kNtsc ? ID_VIDEO_ZONE_NTSC : ID_VIDEO_ZONE_PAL]
      ->setChecked(true);
  const auto zoneChanged = [this] {
    SaveVideoZone(VideoZone());
    if (m_compilationPage != nullptr) m_compilationPage->RecalculateTotal();
  };
  connect(videoZone, &QAction::toggled, this, zoneChanged);
  connect(audioChoice, &QActionGroup::triggered, this, zoneChanged);
  connect(standardChoice, &QActionGroup::triggered, this, zoneChanged);

  QMenu* dvdAudio = menuBar()->addMenu(tr("&DVD-Audio"));
  dvdAudio->addAction(m_actions[ID_NEW_COMPILATION]);
  dvdAudio->addAction(m_actions[ID_GRAB]);
  dvdAudio->addAction(m_actions[ID_ADD_AUDIO_FILES]);
  dvdAudio->addAction(m_actions[ID_ADD_AUDIO_GROUP]);
  dvdAudio->addAction(m_actions[ID_DELETE_GROUP]);
  dvdAudio->addAction(m_actions[ID_BURN]);
  dvdAudio->addAction(m_actions[ID_VERIFY_AFTER_BURNING]);
  dvdAudio->addAction(m_actions[ID_VIDEO_ZONE]);
  QMenu* zoneMenu = dvdAudio->addMenu(tr("DVD-Video &zone"));
  zoneMenu->addAction(m_actions[ID_VIDEO_ZONE_LPCM]);
  zoneMenu->addAction(m_actions[ID_VIDEO_ZONE_AC3]);
  zoneMenu->addSeparator();
  zoneMenu->addAction(m_actions[ID_VIDEO_ZONE_PAL]);
  zoneMenu->addAction(m_actions[ID_VIDEO_ZONE_NTSC]);
  // The choices matter only while the zone is on.
  zoneMenu->menuAction()->setEnabled(videoZone->isChecked());
  connect(videoZone, &QAction::toggled, zoneMenu->menuAction(), &QAction::setEnabled);
  dvdAudio->addSeparator();
  dvdAudio->addAction(m_actions[ID_APP_EXIT]);
  QMenu* help = menuBar()->addMenu(tr("&Help"));
  help->addAction(m_actions[ID_HELP_CONTENTS]);
  help->addSeparator();
  help->addAction(m_actions[ID_APP_ABOUT]);
  connect(dvdAudio, &QMenu::aboutToShow, this, &CMainFrame::OnUpdateCommands);
}

void CMainFrame::DiscoverDrivesIntoSelector(bool* failed) {
  const devices::Discovery result = devices::DiscoverDrives(m_kitOptions, &m_devices);
  m_kitStarted = result != devices::Discovery::KitStartFailed;
  if (result != devices::Discovery::Ok) {
    *failed = true;
    PostClose();
    return;
  }
  const QSignalBlocker block(m_driveSelector);
  // Paths as they are (case matters here); an entry wider than the selector shows whole in its
  // tooltip and in the open list.
  int widest = 0;
  const QFontMetrics metrics(m_driveSelector->view()->font());
  for (const std::string& text : devices::SelectorTexts(m_devices)) {
    const QString entry = QString::fromStdString(text);
    m_driveSelector->addItem(entry);
    m_driveSelector->setItemData(m_driveSelector->count() - 1, entry, Qt::ToolTipRole);
    widest = std::max(widest, metrics.horizontalAdvance(entry));
  }
  m_driveSelector->view()->setMinimumWidth(
      widest + 2 * metrics.averageCharWidth() +
      m_driveSelector->view()->verticalScrollBar()->sizeHint().width());
  m_driveSelector->setCurrentIndex(0);
  m_driveSelector->setToolTip(m_driveSelector->currentText());
  m_selectedDrive = 0;
}

bool CMainFrame::VerifyAfterBurning() const {
  const QAction* verify = action(ID_VERIFY_AFTER_BURNING);
  return verify != nullptr && verify->isChecked();
}

dvdv::ZoneOptions CMainFrame::VideoZone() const {
  dvdv::ZoneOptions zone;
  const QAction* on = action(ID_VIDEO_ZONE);
  if (on == nullptr || !on->isChecked()) return zone;
  const QAction* ac3 = action(ID_VIDEO_ZONE_AC3);
  const QAction* ntsc = action(ID_VIDEO_ZONE_NTSC);
  zone.audio = ac3 != nullptr && ac3->isChecked() ? dvdv::ZoneAudio::kAc3 : dvdv::ZoneAudio::kLpcm;
  zone.standard =
      ntsc != nullptr && ntsc->isChecked() ? dvdv::VideoStandard::kNtsc : dvdv::VideoStandard::kPal;
  return zone;
}

std::uint32_t CMainFrame::VideoZone_megabytes() const {
  const dvdv::ZoneOptions zone = VideoZone();
  if (zone.audio == dvdv::ZoneAudio::kNone || m_compilation.groupCount() == 0) return 0;
  // The tracks' headers tell the zone's playing time; a track that cannot be read counts
  // nothing here (the burn's checks name it).
  dvdv::VideoZoneJob job(zone, burn::ZoneGroupsOf(m_compilation));
  std::string error;
  if (!job.CheckTracks(&error)) return 0;
  return static_cast<std::uint32_t>(job.Estimate().typical_bytes / 1'000'000u);
}

devices::DeviceEntry CMainFrame::GetSelectedDrive() const {
  return devices::GetSelectedDrive(m_devices, m_selectedDrive.load());
}

QRect CMainFrame::GetPageArea() const {
  if (m_pageArea) return m_pageArea->rect();
  return rect();
}

QAction* CMainFrame::action(int id) const {
  const auto it = m_actions.find(id);
  return it == m_actions.end() ? nullptr : it->second;
}

controls::CIconButton* CMainFrame::iconButton(int id) const {
  for (std::size_t i = 0; i < std::size(kBarButtons); ++i)
    if (kBarButtons[i].first == id) return const_cast<controls::CIconButton*>(&m_iconButtons[i]);
  return nullptr;
}

bool CMainFrame::IsCommandEnabled(int id) const {
  switch (id) {
    case ID_NEW_COMPILATION:
    case ID_GRAB:
    case ID_DELETE_GROUP:
    case ID_BURN:
    case ID_APP_EXIT:
      if (m_grabPage || m_burnPage) return false;
      return id == ID_APP_EXIT || m_compilation.groupCount() > 0;
    case ID_ADD_AUDIO_FILES:
    case ID_ADD_AUDIO_GROUP:
      return !m_grabPage && !m_burnPage;
    default:
      return true;  // Help, About and the drive selector have no rule
  }
}

void CMainFrame::OnUpdateCommands() {
  for (int id : {ID_NEW_COMPILATION, ID_GRAB, ID_ADD_AUDIO_FILES, ID_ADD_AUDIO_GROUP,
                 ID_DELETE_GROUP, ID_BURN, ID_APP_EXIT}) {
    const bool enabled = IsCommandEnabled(id);
    if (QAction* a = action(id)) a->setEnabled(enabled);
    if (m_dialogBar)
      if (QWidget* button = controls::FindControl(m_dialogBar, id)) button->setEnabled(enabled);
  }
}

void CMainFrame::ShowStatusText(const std::string& text) {
  if (m_statusText) m_statusText->setText(QString::fromStdString(text));
}

QString CMainFrame::StatusText() const { return m_statusText ? m_statusText->text() : QString(); }

void CMainFrame::OnCommand(int id) {
  // A disabled command is not carried out, however it arrives.
  if (!IsCommandEnabled(id)) return;
  // What the last burn wrote stays in the status bar until the next command.
  if (m_statusText) m_statusText->setText(tr("Ready"));
  switch (id) {
    case ID_NEW_COMPILATION:
      OnNewCompilation();
      break;
    case ID_GRAB:
      OnGrab();
      break;
    case ID_ADD_AUDIO_FILES:
      ChooseAudioFiles(m_compilationPage ? m_compilationPage->HighlightedGroup() : std::nullopt);
      break;
    case ID_ADD_AUDIO_GROUP:
      ChooseAudioFiles(std::nullopt);
      break;
    case ID_DELETE_GROUP:
      OnDeleteGroup();
      break;
    case ID_BURN:
      OnBurn();
      break;
    case ID_HELP_CONTENTS:
      OnHelpContents();
      break;
    case ID_ABOUT:
    case ID_APP_ABOUT:
      OnAbout();
      break;
    case ID_APP_EXIT:
      close();
      break;
    default:
      break;
  }
}

void CMainFrame::OnNewCompilation() {
  if (m_compilation.ClearCompilation(this)) RefreshCompilationPage();
  OnUpdateCommands();
}

void CMainFrame::OnDeleteGroup() {
  if (m_compilation.DeleteGroup(m_compilationPage->GetSelectedGroupIndex(), this))
    RefreshCompilationPage();
  OnUpdateCommands();
}

void CMainFrame::ChooseAudioFiles(std::optional<std::uint32_t> group) {
  if (!IsCommandEnabled(ID_ADD_AUDIO_FILES)) return;
  const QStringList files = QFileDialog::getOpenFileNames(
      this, tr("Add audio files"), QString(),
      tr("Audio files (*.wav *.wave *.rf64 *.bw64 *.aif *.aiff *.aifc *.flac *.cue);;"
         "All files (*)"));
  std::vector<std::string> paths;
  for (const QString& file : files) paths.push_back(file.toStdString());
  if (!paths.empty()) AddAudioFiles(paths, group);
}

void CMainFrame::AddAudioFiles(const std::vector<std::string>& paths,
                               std::optional<std::uint32_t> group) {
  // Not while a rip or a burn works on the compilation.
  if (!IsCommandEnabled(ID_ADD_AUDIO_FILES)) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const compilation::AddResult result = compilation::AddAudioFiles(m_compilation, group, paths);
  QApplication::restoreOverrideCursor();
  if (result.refusal) {
    platform::ShowError(result.refusal->WholeText(), this);
    return;
  }
  if (result.added == 0) return;
  RefreshCompilationPage();
  // The group that took the files stays highlighted, its tracks shown.
  if (m_compilationPage) {
    if (QTreeWidgetItem* top = m_compilationPage->groupTree()->topLevelItem(0);
        top && static_cast<int>(result.group) < top->childCount())
      m_compilationPage->groupTree()->setCurrentItem(top->child(static_cast<int>(result.group)));
  }
  OnUpdateCommands();
}

void CMainFrame::OnGrab() { pages::PostPageMessage(this, pages::WM_SHOW_GRAB_PAGE); }

void CMainFrame::OnBurn() { pages::PostPageMessage(this, pages::WM_SHOW_BURN_PAGE); }

void CMainFrame::RefreshCompilationPage() {
  m_compilationPage->RecalculateTotal();
  m_compilationPage->RefreshTrees();
}

void CMainFrame::OnHelpContents() {
  // The help file lies beside the program file, whatever the current directory is; the viewer
  // is the desktop's window, and what it does with the file is its own business.
  ShowHelpContents();
}

void CMainFrame::OnAbout() {
  CAboutBox box(this);
  box.exec();
}

bool CMainFrame::event(QEvent* event) {
  switch (static_cast<int>(event->type())) {
    case pages::WM_SHOW_GRAB_PAGE:
      OnShowGrabPage();
      return true;
    case pages::WM_CLOSE_GRAB_PAGE:
      OnCloseGrabPage();
      return true;
    case pages::WM_SHOW_BURN_PAGE:
      OnShowBurnPage();
      return true;
    case pages::WM_CLOSE_BURN_PAGE:
      OnCloseBurnPage();
      return true;
    default:
      return QMainWindow::event(event);
  }
}

void CMainFrame::EnableSystemClose(bool enabled) {
  if (m_systemCloseEnabled == enabled) return;
  m_systemCloseEnabled = enabled;
  // The hint goes to the live native window: re-creating it (what QWidget::setWindowFlag does)
  // hides the window, and a window manager then places it anew, a title bar higher each time.
  Qt::WindowFlags flags = windowFlags();
  flags.setFlag(Qt::WindowCloseButtonHint, enabled);
  overrideWindowFlags(flags);
  if (QWindow* native = windowHandle()) native->setFlags(flags);
}

void CMainFrame::OnShowGrabPage() {
  ShowWorkerPage(m_grabPage, m_burnPage, &CMainFrame::CreateGrabPage);
}

void CMainFrame::OnCloseGrabPage() { CloseWorkerPage(m_grabPage); }

void CMainFrame::OnShowBurnPage() {
  ShowWorkerPage(m_burnPage, m_grabPage, &CMainFrame::CreateBurnPage);
}

void CMainFrame::OnCloseBurnPage() { CloseWorkerPage(m_burnPage); }

// One page at a time: the grab or the burn page takes the compilation page's place, and the
// frame's close box is off while it is shown. A build without the page goes back at once.
void CMainFrame::ShowWorkerPage(QPointer<pages::CPage>& page, const QPointer<pages::CPage>& other,
                                pages::CPage* (CMainFrame::*create)()) {
  if (other) return;
  if (m_statusText) m_statusText->setText(tr("Ready"));
  EnableSystemClose(false);
  m_compilationPage->hide();
  if (!page) page = (this->*create)();
  OnUpdateCommands();
  if (!page) {
    CloseWorkerPage(page);
    return;
  }
  page->show();
  page->activateWindow();
  page->LayoutControls();
}

void CMainFrame::CloseWorkerPage(QPointer<pages::CPage>& page) {
  if (page) {
    // The page may still be inside its own handler; it goes once that has returned.
    page->hide();
    page->deleteLater();
    page = nullptr;
  }
  RefreshCompilationPage();
  m_compilationPage->show();
  m_compilationPage->LayoutControls();
  EnableSystemClose(true);
  OnUpdateCommands();
}

pages::CPage* CMainFrame::CreateGrabPage() {
  return new rip::CGrabAudio(
      *this, [this] { return GetSelectedDrive(); }, m_pageArea);
}

void CMainFrame::RefreshGrabPage() {
  if (auto* page = qobject_cast<rip::CGrabAudio*>(m_grabPage.data())) page->OnRefresh();
}

// A rip runs inside the page's GO handler with its modal progress dialog: the page must not be
// freed under it.
bool CMainFrame::GrabPageBusy() const {
  auto* page = qobject_cast<rip::CGrabAudio*>(m_grabPage.data());
  return page && page->IsRipping();
}

pages::CPage* CMainFrame::CreateBurnPage() { return new burn::CBurnDVDA(*this, m_pageArea); }

void CMainFrame::OnSelchangeDrive(int index) {
  m_selectedDrive = index;
  m_driveSelector->setToolTip(m_driveSelector->itemText(index));
  if (m_grabPage) RefreshGrabPage();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  OnSize(windowState() & Qt::WindowMinimized);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_pageArea && event->type() == QEvent::Resize)
    OnSize(windowState() & Qt::WindowMinimized);
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ThemeChange) {
    // Qt tells only top-level windows of a theme change; the pages react to it too.
    for (QWidget* page :
         {static_cast<QWidget*>(m_compilationPage), static_cast<QWidget*>(m_grabPage.data()),
          static_cast<QWidget*>(m_burnPage.data())}) {
      if (!page) continue;
      QEvent themeChange(QEvent::ThemeChange);
      QCoreApplication::sendEvent(page, &themeChange);
    }
    return;
  }
  if (event->type() != QEvent::WindowStateChange) return;
  const bool minimized = windowState() & Qt::WindowMinimized;
  // Restoring a minimised window lays the page out again, as a size change does.
  if (m_wasMinimized && !minimized) OnSize(false);
  m_wasMinimized = minimized;
}

void CMainFrame::OnSize(bool minimized) {
  if (minimized || !m_compilationPage) return;
  if (m_grabPage) {
    m_grabPage->LayoutControls();
  } else if (m_burnPage) {
    m_burnPage->LayoutControls();
  } else {
    m_compilationPage->LayoutControls();
  }
}

QMenu* CMainFrame::createPopupMenu() {
  // The tool bar's context menu would only offer to hide the dialog bar, and with it the drive
  // selector: there is none.
  return nullptr;
}

void CMainFrame::PostClose() {
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // While the burn page is shown the frame refuses to close; while a rip runs inside the grab
  // page its modal dialog and handler still use the page, so the frame refuses as well.
  // A burn worker that its page stopped waiting for still reads the compilation and writes
  // into the working directory until it has finished.
  if (m_burnPage || (m_grabPage && GrabPageBusy()) ||
      burn::CBurnDVDA::WorkersStillFinishing() > 0) {
    event->ignore();
    return;
  }
  if (m_grabPage) {
    m_grabPage->hide();
    m_grabPage->deleteLater();
    m_grabPage = nullptr;
  }
  if (m_kitStarted) {
    devices::ShutDownKit();
    m_kitStarted = false;
  }
  m_workingDirectory.ReleaseWorkingDirectory();
  // The help viewer goes with the frame: left open, it would keep the program running after its
  // main window closed, also on a SIGTERM.
  platform::HtmlHelp(nullptr, std::string(), platform::kHelpCloseAll, 0);
  event->accept();
}

}  // namespace app
