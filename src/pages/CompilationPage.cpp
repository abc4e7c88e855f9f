// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/CompilationPage.h"

#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/FileIo.h"
#include "base/OutputFile.h"
#include "compilation/Compilation.h"
#include "compilation/TrackCheck.h"
#include "controls/ControlLookup.h"
#include "controls/ImageResources.h"
#include "pages/EtchedLine.h"
#include "pages/TrackPreview.h"
#include "platform/MessageBox.h"
#include "ui_130.h"

namespace pages {

namespace {

// A line from (x1, y1) to (x2, y2), the end point itself not drawn. The gauge only draws
// horizontal and vertical lines.
void Line(QPainter& p, int x1, int y1, int x2, int y2) {
  // QPainter's drawLine paints both of its end points, so the end is pulled back by one pixel:
  // from y 10 to y 14 paints rows 10 to 13. Equal points draw nothing, and so does a slanted line.
  if (x1 == x2) {
    if (y2 > y1)
      p.drawLine(x1, y1, x1, y2 - 1);
    else if (y2 < y1)
      p.drawLine(x1, y1, x1, y2 + 1);
  } else if (y1 == y2) {
    if (x2 > x1)
      p.drawLine(x1, y1, x2 - 1, y1);
    else
      p.drawLine(x1, y1, x2 + 1, y1);
  }
}

// "Disc 1 - ALBUM" / "Track 01 - TITLE": the label, and the disc's name beside it when it has one.
QString Named(const QString& label, const std::string& name) {
  return name.empty() ? label : label + QStringLiteral(" - ") + QString::fromStdString(name);
}

// Builds up to two sentences, one for sectors replaced by silence and one for copies that
// differed, joined by a space. A track with neither gives an empty string. One silenced sector
// reads "1 unreadable sector", two read "2 unreadable sectors".
QString DamageTip(const compilation::TrackFile& t) {
  QStringList parts;
  if (t.silenced_sectors > 0)
    parts << QStringLiteral(
                 "%1 unreadable sector%2 of this track became silence when it was "
                 "ripped: the disc may be scratched.")
                 .arg(t.silenced_sectors)
                 .arg(t.silenced_sectors == 1 ? "" : "s");
  if (t.unstable) parts << QStringLiteral("Its copies differed when it was read twice.");
  return parts.join(QLatin1Char(' '));
}

// Reads in binary, so the text keeps its bytes and line ends as they are on disk. A file that
// cannot be opened gives an empty string, the same as an empty file; the caller gets no error.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

CompilationPage::CompilationPage(PageHost& host, QWidget* parent)
    : CPage(parent), m_host(host), m_ui(std::make_unique<Ui::Dialog130>()) {
  // The controls must exist before OnInitDialog, which looks them up by their ids.
  m_ui->setupUi(this);
  OnInitDialog();
}

CompilationPage::~CompilationPage() = default;

// Finds the controls, fills them and connects them, then shows the compilation for the first time.
// The order matters: the combo box is filled before its signal is connected, and RefreshTrees
// comes last because it needs the icons, the preview and the group tree's selection signal.
void CompilationPage::OnInitDialog() {
  m_groupTree = controls::FindControl<QTreeWidget>(this, 1010);
  m_trackTree = controls::FindControl<QTreeWidget>(this, 1011);
  m_gauge = controls::FindControl<QLabel>(this, 1008);
  m_discSize = controls::FindControl<QComboBox>(this, 1007);
  // Group boxes and the gauge static are see-through for the mouse, as dialog statics are: the
  // layout stacks them above the trees they frame.
  // Nor do they paint a background, even under a style sheet that gives every widget one: it
  // would hide the trees, the buttons and the gauge under them while they still took clicks.
  for (int id : {1012, 1013, 1015, 1017, 1008, 1042, 1043})
    if (QWidget* w = controls::FindControl(this, id)) {
      w->setAttribute(Qt::WA_TransparentForMouseEvents);
      w->setStyleSheet(QStringLiteral("background: transparent;"));
    }

  m_totalMB = 0;
  m_gauge->setText(QString());

  // m_discType is the index in this combo box, so the order of the two items below is part of its
  // meaning: DrawCapacityGauge takes 0 for the DVD5 and anything else for the DVD9.
  m_discType = 0;
  m_discSize->clear();
  m_discSize->addItem(QStringLiteral("DVD5 (%1MB)").arg(kDvd5CapacityMB));
  m_discSize->addItem(QStringLiteral("DVD9 (%1MB)").arg(kDvd9CapacityMB));
  m_discSize->setCurrentIndex(m_discType);

  // In both icon arrays index 1 is for the top-level item and index 0 for the items below it (a
  // group, or a track that is neither playing nor damaged).
  m_groupImages[0] = controls::LoadIconResource(133);
  m_groupImages[1] = controls::LoadIconResource(134);
  m_groupTree->setIconSize(QSize(24, 24));
  m_trackImages[0] = controls::LoadIconResource(135);
  m_trackImages[1] = controls::LoadIconResource(133);
  m_trackTree->setIconSize(QSize(16, 16));
  // A line wider than the tree (a file's name and tags beside its format) is not cut short: the
  // tree scrolls sideways to it.
  m_trackTree->header()->setStretchLastSection(false);
  m_trackTree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  m_trackTree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);

  connect(m_discSize, &QComboBox::currentIndexChanged, this, &CompilationPage::OnSelchangeDiscSize);
  // The user's own audio files dropped onto the group tree (onto a group: into it; elsewhere: a
  // new group); its context menu adds them too.
  m_groupTree->setAcceptDrops(true);
  m_groupTree->viewport()->setAcceptDrops(true);
  // An item view gets its drag and drop events through its viewport, so the filter is installed
  // there and eventFilter compares the watched object with the viewport, not with the tree.
  m_groupTree->viewport()->installEventFilter(this);
  // This signal also comes when the code sets the current item. RefreshTrees relies on that to
  // fill the track tree.
  connect(m_groupTree, &QTreeWidget::currentItemChanged, this,
          &CompilationPage::OnSelchangedGroupTree);
  m_groupTree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_groupTree, &QWidget::customContextMenuRequested, this,
          &CompilationPage::OnGroupContextMenu);
  m_trackTree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(m_trackTree, &QWidget::customContextMenuRequested, this,
          &CompilationPage::OnTrackContextMenu);
  // Must be created before the first RefreshTrees, which begins by stopping it.
  m_preview = new TrackPreview(this);
  connect(m_preview, &TrackPreview::playingChanged, this, &CompilationPage::UpdateTrackIcons);
  connect(controls::FindControl<QPushButton>(this, 1014), &QPushButton::clicked, this,
          &CompilationPage::OnGrabCdAudio);
  connect(controls::FindControl<QPushButton>(this, 1016), &QPushButton::clicked, this,
          &CompilationPage::OnBurnDvdAudio);

  RefreshTrees();
}

// Null while the tree is empty, so callers that can run at such a moment check it.
QTreeWidgetItem* CompilationPage::GroupTopItem() const { return m_groupTree->topLevelItem(0); }

// Updates the number the gauge shows and asks for a repaint. RefreshTrees does not call it, so the
// trees and the total are brought up to date separately.
void CompilationPage::RecalculateTotal() {
  // Both zones: the DVD-Audio zone's tracks and, when the disc gets one, the DVD-Video zone.
  m_totalMB = m_host.GetCompilation().TotalMegabytes() + m_host.VideoZone_megabytes();
  InvalidateGauge();
}

// The page paints the gauge itself, in paintEvent; the label only marks its place. So it is the
// page that must be updated, in the label's rectangle.
void CompilationPage::InvalidateGauge() { update(m_gauge->geometry()); }

// Rebuilds the group tree from the compilation and then makes the first group current, whichever
// was current before. The track tree is not filled here when there are groups:
// OnSelchangedGroupTree does it in answer to that selection.
void CompilationPage::RefreshTrees() {
  // The compilation changed: the playing track may be gone with its group.
  m_preview->Stop();
  const compilation::Compilation& c = m_host.GetCompilation();
  const std::uint32_t n = c.groupCount();
  // Both trees are rebuilt with painting off and switched on once at the end.
  m_groupTree->setUpdatesEnabled(false);
  m_trackTree->setUpdatesEnabled(false);
  {
    const QSignalBlocker block(m_groupTree);  // the selection is set below, once
    m_groupTree->clear();
  }
  m_trackTree->clear();
  auto* top = new QTreeWidgetItem(
      QStringList(n > 0 ? QStringLiteral("DVD-Audio") : QStringLiteral("No disc")));
  top->setIcon(0, m_groupImages[1]);
  {
    const QSignalBlocker block(m_groupTree);
    m_groupTree->addTopLevelItem(top);
    // With no current item left, choosing the first group at the end is a real change and emits
    // currentItemChanged.
    m_groupTree->setCurrentItem(nullptr);
  }
  // Without groups nothing is selected below, so no signal would fill the track tree; its
  // placeholder is put in here.
  if (n == 0) {
    auto* noTrack = new QTreeWidgetItem(QStringList(QStringLiteral("No track")));
    noTrack->setIcon(0, m_trackImages[1]);
    m_trackTree->addTopLevelItem(noTrack);
  }
  for (std::uint32_t i = 1; i <= n; ++i) {
    // Labels count from 1 and groups from 0: "Disc 1" is group 0. The children are in the groups'
    // order, and GroupAt and GetSelectedGroupIndex take a child's position as its group index.
    auto* item = new QTreeWidgetItem(
        top, QStringList(Named(QStringLiteral("Disc %1").arg(i), c.group(i - 1).albumTitle)));
    item->setIcon(0, m_groupImages[0]);
  }
  top->setExpanded(true);
  // Painting is back on before the selection is made, because the selection handler switches the
  // track tree's painting off and on for itself.
  m_trackTree->setUpdatesEnabled(true);
  m_groupTree->setUpdatesEnabled(true);

  if (top->childCount() > 0) {
    m_groupTree->setCurrentItem(top->child(0));  // fills the track tree
  } else {
    m_groupTree->clearSelection();
  }
}

// The current group's index, or the last group's when no group is current: with three groups and
// the top item current, indexOfChild gives -1 and the result is 2. Without groups it is 0, which
// is then no valid group, so check groupCount before using it.
std::uint32_t CompilationPage::GetSelectedGroupIndex() const {
  QTreeWidgetItem* top = GroupTopItem();
  if (!top || top->childCount() == 0) return 0;
  const int index = top->indexOfChild(m_groupTree->currentItem());
  return static_cast<std::uint32_t>(index >= 0 ? index : top->childCount() - 1);
}

// Fills the track tree for the group that became current. An empty compilation shows a
// placeholder, the top item passes the selection on to the first group, and no current item leaves
// the track tree as it is.
void CompilationPage::OnSelchangedGroupTree() {
  const compilation::Compilation& c = m_host.GetCompilation();
  if (c.groupCount() == 0) {
    m_trackTree->setUpdatesEnabled(false);
    m_trackTree->clear();
    auto* noTrack = new QTreeWidgetItem(QStringList(QStringLiteral("No track")));
    noTrack->setIcon(0, m_trackImages[1]);
    m_trackTree->addTopLevelItem(noTrack);
    m_trackTree->setUpdatesEnabled(true);
    return;
  }
  QTreeWidgetItem* s = m_groupTree->currentItem();
  QTreeWidgetItem* top = GroupTopItem();
  if (s && s == top) {
    // The top item never stays selected: the first group takes the selection instead, and
    // that change comes back here. The click or key that made the top item current selects
    // it once this handler has returned, so the highlight is moved again after that.
    if (top->childCount() > 0) {
      m_groupTree->setCurrentItem(top->child(0));
      QMetaObject::invokeMethod(this, &CompilationPage::SelectCurrentGroupOnly,
                                Qt::QueuedConnection);
    }
    return;
  }
  if (!s) return;

  m_trackTree->setUpdatesEnabled(false);
  m_trackTree->clear();
  auto* disc = new QTreeWidgetItem(QStringList(s->text(0)));
  disc->setIcon(0, m_trackImages[1]);
  m_trackTree->addTopLevelItem(disc);
  // The current item is a group here, neither null nor the top item, so this is its own index and
  // not the fallback to the last group.
  const std::uint32_t g = GetSelectedGroupIndex();
  const auto tracks = c.tracks(g);
  for (std::uint32_t j = 0; j < c.trackCount(g) && j < tracks.size(); ++j) {
    // The number is padded to two digits: track 3 becomes "Track 03". A user's file gets no title
    // here because its label is appended below.
    QString text = Named(QStringLiteral("Track %1").arg(tracks[j].number, 2, 10, QLatin1Char('0')),
                         tracks[j].userFile ? std::string() : tracks[j].tags.title);
    // Every track whose file has been read shows its format and container, a rip's as a user's
    // file's, ahead of the user's file name and tags, which may be long.
    if (!tracks[j].container.empty())
      text += QStringLiteral("  [%1, %2]")
                  .arg(QString::fromStdString(compilation::DescribeFormat(tracks[j].format)),
                       QString::fromStdString(tracks[j].container));
    if (tracks[j].userFile)
      text += QStringLiteral("  ") + QString::fromStdString(compilation::TrackLabel(tracks[j]));
    // Items are added in the order of the tracks, so that an item's position is its track index;
    // TrackAt and UpdateTrackIcons depend on it.
    auto* item = new QTreeWidgetItem(disc, QStringList(text));
    // The tool tip holds the whole line, and for a track with holes from its rip what happened.
    QString tip = text;
    if (tracks[j].Damaged()) tip += QLatin1Char('\n') + DamageTip(tracks[j]);
    item->setToolTip(0, tip);
  }
  disc->setExpanded(true);
  // Needs the finished items: it goes through the disc's children and gives them their icons.
  UpdateTrackIcons();
  m_trackTree->setUpdatesEnabled(true);
}

// Runs after the track tree is filled and whenever the preview reports a change of playing. It
// changes icons and leaves the items alone, so the selection and the scroll position survive. A
// damaged track that is playing shows the play icon; its warning comes back once it stops.
void CompilationPage::UpdateTrackIcons() {
  const compilation::Compilation& c = m_host.GetCompilation();
  QTreeWidgetItem* disc = m_trackTree->topLevelItem(0);
  if (!disc || c.groupCount() == 0) return;
  const auto tracks = c.tracks(GetSelectedGroupIndex());
  // Bounded by both the items and the tracks, so that neither is indexed past its end if their
  // counts differ.
  for (int j = 0; j < disc->childCount() && j < static_cast<int>(tracks.size()); ++j) {
    const compilation::TrackFile& t = tracks[static_cast<std::size_t>(j)];
    QIcon icon = m_trackImages[0];
    if (m_preview->IsPlaying(t))
      icon = style()->standardIcon(QStyle::SP_MediaPlay);
    else if (t.Damaged())
      icon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    disc->child(j)->setIcon(0, icon);
  }
}

// The track index of an item of the track tree. Empty space (a null item), the disc's own line and
// the "No track" placeholder give nullopt, since none of them is a child of the disc item.
std::optional<std::uint32_t> CompilationPage::TrackAt(QTreeWidgetItem* item) const {
  QTreeWidgetItem* disc = m_trackTree->topLevelItem(0);
  if (!item || !disc || item->parent() != disc || m_host.GetCompilation().groupCount() == 0)
    return std::nullopt;
  return static_cast<std::uint32_t>(disc->indexOfChild(item));
}

// Offers Play or Stop for the track under the mouse; elsewhere no menu opens. Without an output
// device Play stays visible but disabled, with the reason in its text, while Stop is left enabled.
void CompilationPage::OnTrackContextMenu(const QPoint& at) {
  const std::optional<std::uint32_t> track = TrackAt(m_trackTree->itemAt(at));
  if (!track) return;
  const auto tracks = m_host.GetCompilation().tracks(GetSelectedGroupIndex());
  if (*track >= tracks.size()) return;
  QMenu menu(this);
  const bool playing = m_preview->IsPlaying(tracks[*track]);
  QAction* play = menu.addAction(playing ? QStringLiteral("Stop") : QStringLiteral("Play"));
  if (!playing && !TrackPreview::OutputAvailable()) {
    play->setEnabled(false);
    play->setText(QStringLiteral("Play (no audio output device)"));
  }
  // A dismissed menu returns null, which differs from play, so nothing happens. The menu runs its
  // own event loop, so PlayOrStopTrack gets the index and asks again for the track and whether it
  // is playing.
  if (menu.exec(m_trackTree->viewport()->mapToGlobal(at)) == play) PlayOrStopTrack(*track);
}

// Stops the track if it is the one playing, otherwise starts it. A failed start is reported in a
// message box; an index past the last track is ignored.
void CompilationPage::PlayOrStopTrack(std::uint32_t track) {
  const auto tracks = m_host.GetCompilation().tracks(GetSelectedGroupIndex());
  if (track >= tracks.size()) return;
  if (m_preview->IsPlaying(tracks[track])) {
    m_preview->Stop();
    return;
  }
  std::string why;
  if (!m_preview->Play(tracks[track], &why)) platform::ShowError(why, this);
}

// Playback does not go on while the page is out of sight.
void CompilationPage::hideEvent(QHideEvent* event) {
  m_preview->Stop();
  CPage::hideEvent(event);
}

// Over a group the menu can add files to it and show or save its rip log; elsewhere it only offers
// a new group. The two log actions are disabled for a group without a log.
void CompilationPage::OnGroupContextMenu(const QPoint& at) {
  const std::optional<std::uint32_t> group = GroupAt(m_groupTree->itemAt(at));
  QMenu menu(this);
  QAction* into = group ? menu.addAction(QStringLiteral("Add audio files...")) : nullptr;
  QAction* asNew = menu.addAction(QStringLiteral("Add audio files as a new group..."));
  QAction* show = nullptr;
  QAction* save = nullptr;
  if (group) {
    const std::string log = m_host.GetCompilation().group(*group).ripLog;
    menu.addSeparator();
    show = menu.addAction(QStringLiteral("Show rip log"));
    save = menu.addAction(QStringLiteral("Save rip log..."));
    show->setEnabled(!log.empty());
    save->setEnabled(!log.empty());
  }
  QAction* chosen = menu.exec(m_groupTree->viewport()->mapToGlobal(at));
  // This check must come before the comparisons. A dismissed menu returns null, and outside a
  // group into, show and save are null too: they would match, and *group would be read from an
  // empty optional.
  if (chosen == nullptr) return;
  if (chosen == into) m_host.ChooseAudioFiles(group);
  if (chosen == asNew) m_host.ChooseAudioFiles(std::nullopt);
  if (chosen == show) ShowRipLog(*group);
  if (chosen == save) SaveRipLog(*group);
}

// Shows the log in a modal dialog and returns when it is closed. The index counts from 0 and the
// title from 1, as in the group tree.
void CompilationPage::ShowRipLog(std::uint32_t g) {
  const std::string path = m_host.GetCompilation().group(g).ripLog;
  if (path.empty()) return;
  // The dialog lives on the stack and is the parent of the widgets made below, so they are
  // destroyed with it when the method returns.
  QDialog dialog(this);
  dialog.setWindowTitle(QStringLiteral("Rip log of Disc %1").arg(g + 1));
  auto* layout = new QVBoxLayout(&dialog);
  auto* text = new QPlainTextEdit(&dialog);
  text->setObjectName(QStringLiteral("ripLogText"));
  text->setReadOnly(true);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  text->setPlainText(QString::fromStdString(ReadWhole(path)));
  layout->addWidget(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
  // A button with the action role neither accepts nor rejects the dialog, so the log stays open
  // while it is being saved. Close has the reject role and ends it through the connection below.
  QPushButton* saveButton =
      buttons->addButton(QStringLiteral("Save rip log..."), QDialogButtonBox::ActionRole);
  connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  connect(saveButton, &QPushButton::clicked, &dialog, [this, g] { SaveRipLog(g); });
  layout->addWidget(buttons);
  dialog.resize(640, 480);
  dialog.exec();
}

void CompilationPage::SaveRipLog(std::uint32_t g) {
  const std::string from = m_host.GetCompilation().group(g).ripLog;
  if (from.empty()) return;
  const QString to =
      QFileDialog::getSaveFileName(this, QStringLiteral("Save rip log"), QStringLiteral("rip.log"),
                                   QStringLiteral("Logs (*.log);;All files (*)"));
  // Empty when the user cancelled the file dialog.
  if (to.isEmpty()) return;
  if (const std::string error = SaveRipLogAs(g, to.toStdString()); !error.empty())
    platform::ShowError(error, this);
}

// Copies the group's log to the given path without asking the user anything. Returns an empty
// string on success, otherwise the message to show.
std::string CompilationPage::SaveRipLogAs(std::uint32_t g, const std::string& to) const {
  const std::string text = ReadWhole(m_host.GetCompilation().group(g).ripLog);
  std::string error;
  auto out = base::OutputFile::Open(to, &error);
  if (!out) return error;
  if (!base::WriteAll(out->Descriptor(), text.data(), text.size()))
    return "cannot write " + to + ": " + std::strerror(errno);
  // Commit comes only after the whole text has been written. On the returns above, the output file
  // goes out of scope without being committed.
  if (!out->Commit(&error)) return error;
  return {};
}

// Moves the highlight back to the current group without changing which item is current. It runs
// queued, after the click or key has been handled, and the tree may have changed by then, hence
// the check for a missing current item or the top one.
void CompilationPage::SelectCurrentGroupOnly() {
  QTreeWidgetItem* current = m_groupTree->currentItem();
  if (!current || current == GroupTopItem()) return;
  const QSignalBlocker block(m_groupTree);
  m_groupTree->clearSelection();
  current->setSelected(true);
}

// The disc size changes the gauge's scale and its capacity marker; the total stays the same, so a
// repaint is enough.
void CompilationPage::OnSelchangeDiscSize(int index) {
  m_discType = index;
  InvalidateGauge();
}

// The group index of an item, or nullopt for empty space and the top item. Unlike
// GetSelectedGroupIndex it does not fall back to the last group.
std::optional<std::uint32_t> CompilationPage::GroupAt(QTreeWidgetItem* item) const {
  QTreeWidgetItem* top = GroupTopItem();
  if (!item || !top || item->parent() != top) return std::nullopt;
  return static_cast<std::uint32_t>(top->indexOfChild(item));
}

std::optional<std::uint32_t> CompilationPage::HighlightedGroup() const {
  return GroupAt(m_groupTree->currentItem());
}

// Handles files dragged over and dropped on the group tree's viewport. Returning true keeps the
// event from the tree; returning false lets the tree handle it as usual.
bool CompilationPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_groupTree->viewport()) return CPage::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Qt's drag enter and drag move events derive from QDropEvent, so this cast holds for both.
      auto* drag = static_cast<QDropEvent*>(event);
      if (!drag->mimeData()->hasUrls()) return false;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      std::vector<std::string> paths;
      // From a mixed drop the local files are kept and other URLs left out. If no local file
      // remains, the drop is not taken.
      for (const QUrl& url : drop->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
      if (paths.empty()) return false;
      drop->acceptProposedAction();
      // The event was sent to the viewport, so its position is already in the coordinates itemAt
      // expects. No group under the mouse gives nullopt, which asks for a new group.
      const std::optional<std::uint32_t> group =
          GroupAt(m_groupTree->itemAt(drop->position().toPoint()));
      // Handled once the drop is over: a refusal's message box does not hold the drag.
      QMetaObject::invokeMethod(
          this, [this, paths, group] { m_host.AddAudioFiles(paths, group); }, Qt::QueuedConnection);
      return true;
    }
    default:
      return false;
  }
}

void CompilationPage::OnGrabCdAudio() { PostPageMessage(m_host.FrameWindow(), WM_SHOW_GRAB_PAGE); }

void CompilationPage::OnBurnDvdAudio() { PostPageMessage(m_host.FrameWindow(), WM_SHOW_BURN_PAGE); }

// The page paints before its children. The gauge drawn here stays visible because the label above
// it has a transparent background and no text.
void CompilationPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawCapacityGauge(painter);
  DrawEtchedLine(painter, palette(), m_host.FrameClientWidth());
}

// Draws the scale with its labels, then the capacity marker, then the bar for the current total.
// The scale and the bar share one measure: step pixels stand for kGaugeStepMB megabytes. The bar
// lies in the upper half, the labels below it.
void CompilationPage::DrawCapacityGauge(QPainter& dc) {
  // Window rectangle of the static in page coordinates, right and bottom exclusive.
  const QRect g = m_gauge->geometry();
  const int L = g.left() + 2;
  const int T = g.top() + 1;
  // Computed from left and width because QRect::right() is the last pixel inside, not the edge
  // after it. A gauge at left 10, 404 wide, gives L = 12, Rr = 412 and W = 400.
  const int Rr = g.left() + g.width() - 2;
  const int B = g.top() + g.height() - 2;
  const std::uint32_t W = static_cast<std::uint32_t>(Rr - L);
  const int H = (B - T) / 2;

  // The scale's ticks are black on a light window; on a dark one (a dark theme, a style sheet)
  // they take the window's text colour, which is what stands out there.
  const QColor black(0, 0, 0);
  const QColor tick = palette().color(QPalette::Window).lightness() < 128
                          ? palette().color(QPalette::WindowText)
                          : black;
  const QColor highlight = palette().color(QPalette::Light);
  const QColor shadow = palette().color(QPalette::Dark);
  // The caller draws the etched line with the same painter, so the pen, font and background set
  // here are undone at the end.
  dc.save();
  dc.setRenderHint(QPainter::Antialiasing, false);
  // Width 0 is a cosmetic pen: one pixel wide whatever the painter's scaling.
  auto pen = [&](const QColor& colour) { dc.setPen(QPen(colour, 0)); };

  const std::uint32_t n = m_discType == 0 ? kDvd5Steps : kDvd9Steps;
  // Whole pixels, rounded down: 400 pixels over 9 steps give 44, and the scale's last 4 pixels
  // belong to no full step. The marker and the bar use this rounded step too, so they agree with
  // the ticks.
  const std::uint32_t step = W / n;

  // "Arial" with a character cell 14 pixels high.
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(12);
  font.setWeight(QFont::Normal);
  dc.setFont(font);
  const QFontMetrics metrics(font);
  // The width of a four-digit label, used as the common measure for the spacing and for whether a
  // label fits.
  const int cw = metrics.horizontalAdvance(QStringLiteral("0000MB"));

  // A step of 0 would leave x where it is and the loop below would not end.
  if (W != 0 && step != 0) {
    std::uint32_t x = 0;
    int value = 0;
    // Far enough to the left that the first tick, at x = 0, is a major one: its distance is 2 *
    // cw, more than the 1.5 * cw required.
    int last = -2 * cw;
    // Labels are black on an opaque white background, the device context's defaults.
    dc.setBackgroundMode(Qt::OpaqueMode);
    dc.setBackground(QColor(255, 255, 255));
    while (true) {
      const bool major = static_cast<std::uint32_t>(static_cast<int>(x) - last) > 1.5 * cw;
      const int len = major ? H : static_cast<int>(static_cast<unsigned>(H) / 2);
      const int px = L + static_cast<int>(x);
      pen(tick);
      Line(dc, px, T, px, T + len);
      pen(highlight);
      Line(dc, px - 1, T, px - 1, T + len - 1);
      if (major) {
        const int half = cw / 2;
        // A label is drawn only where a full-width one fits inside the scale. With cw = 40 and W =
        // 400 that is x from 21 to 379, so the tick at 0 has no label.
        if (static_cast<int>(x) - half > 0 && static_cast<std::int64_t>(x) + half < W) {
          const QString text = QStringLiteral("%1MB").arg(value);
          const int t = metrics.horizontalAdvance(text);
          pen(black);
          // Centred under the tick by the text's real width, not by cw.
          dc.drawText(QRect(px - t / 2, T + H, t, metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                      text);
        }
        last = px;
      }
      value += static_cast<int>(kGaugeStepMB);
      x += step;
      if (x >= W) break;
    }
    dc.setBackgroundMode(Qt::TransparentMode);
  }

  // The capacity marker; S is a page x (two pixels left of the capacity on the scale).
  const int S =
      static_cast<int>(step * (m_discType == 0 ? kDvd5CapacitySteps : kDvd9CapacitySteps));
  // The marker is drawn before the bar, so a bar that reaches past the capacity covers the
  // marker's upper part and leaves the lower part visible.
  pen(QColor(255, 0, 0));
  Line(dc, S, T, S, B);
  pen(QColor(255, 255, 0));
  Line(dc, S - 1, T, S - 1, B);

  if (m_totalMB > 0) {
    // Multiplied before dividing, to keep the fraction of a step. If a step were 500 MB and 40
    // pixels, 1250 MB would give 100 pixels; dividing first would give 80.
    std::uint32_t U = m_totalMB * step / kGaugeStepMB;
    // Leaves room for the two shadow columns to the right of the bar. With W = 400 the bar ends at
    // 397 at most and the shadow takes 398 and 399, the last columns inside.
    if (U > W - 3) U = W - 3;
    pen(highlight);
    Line(dc, L, T + 2, L + static_cast<int>(U) + 1, T + 2);
    const std::uint32_t capacity = static_cast<std::uint32_t>(S - L);  // within the capacity
    for (std::uint32_t i = 0; i <= U; ++i) {
      QColor colour;
      if (i < capacity) {
        // Blue brightens from 176 at the left to 224 at the bar's end: with U = 100, column 50
        // gets 200. The test for 0 avoids dividing by zero for a bar one column wide.
        const double ratio = U == 0 ? 0.0 : static_cast<double>(i) / U;
        colour = QColor(0, 0, static_cast<int>(176 + 48 * ratio));
      } else {
        const std::uint32_t span = U - capacity;
        // Past the capacity red darkens from 224 at the marker to 176 at the bar's end. The span
        // is 0 when the bar ends exactly at the capacity.
        const double ratio = span == 0 ? 0.0 : static_cast<double>(i - capacity) / span;
        colour = QColor(static_cast<int>(224 - 48 * ratio), 0, 0);
      }
      pen(colour);
      Line(dc, L + static_cast<int>(i), T + 3, L + static_cast<int>(i), T + H - 4);
      if (i == U) break;  // U may be the largest unsigned value for a gauge under 3 pixels
    }
    pen(shadow);
    const int u = static_cast<int>(U);
    Line(dc, L + 2, T + H - 4, u + 5, T + H - 4);
    Line(dc, L + 2, T + H - 3, u + 5, T + H - 3);
    Line(dc, L + u + 1, T + 3, L + u + 1, T + H - 4);
    Line(dc, L + u + 2, T + 3, L + u + 2, T + H - 4);
  }
  dc.restore();
}

// Works from the controls' present positions, not from stored template ones: dx and dy are what
// the page area has grown or shrunk by since the last layout. From 607 x 461 to 707 x 500 they are
// 100 and 39. The two group boxes share the extra width, and both they and their trees take the
// extra height.
void CompilationPage::LayoutControls() {
  const QRect A = m_host.GetPageArea();
  const QRect P = geometry();
  const int dx = A.width() - P.width();
  const int dy = A.height() - P.height();
  auto control = [this](int id) { return controls::FindControl(this, id); };
  // Lowering puts a control beneath its siblings, so one placed later lies under those placed
  // before it. The order of the calls below is therefore the stacking order, from top to bottom.
  auto place = [](QWidget* w, const QRect& r) {
    if (!w) return;
    w->setGeometry(r);
    w->lower();
  };

  QWidget* gauge = control(1008);
  QWidget* combo = control(1007);
  QWidget* groups = control(1012);
  QWidget* tracks = control(1013);
  QWidget* groupTree = control(1010);
  QWidget* trackTree = control(1011);
  // Both old rectangles are kept before anything moves; the trees are later placed relative to
  // them.
  const QRect oldGroups = groups->geometry();
  const QRect oldTracks = tracks->geometry();
  // Window rectangles with exclusive right edges.
  const int oldGroupsLeft = oldGroups.left();
  const int oldGroupsRight = oldGroups.left() + oldGroups.width();
  const int oldTracksLeft = oldTracks.left();
  const int oldTracksRight = oldTracks.left() + oldTracks.width();
  // h is half the new span of both boxes and r half the gap between them. With the groups from 10
  // to 210, the tracks from 220 to 420 and dx = 100, h is 255 and r is 5: the groups become 10 to
  // 260 and the tracks 270 to 520.
  const int h = (oldTracksRight + dx - oldGroupsLeft) / 2;
  const int r = (oldTracksLeft - oldGroupsRight) / 2;

  const QRect g = gauge->geometry();
  place(gauge, QRect(g.left(), g.top() + dy, g.width() + dx, g.height()));
  const QRect c = combo->geometry();
  place(combo, c.translated(dx, dy));
  const QRect newGroups(oldGroups.left(), oldGroups.top(), h - r, oldGroups.height() + dy);
  place(groups, newGroups);
  const int tracksLeft = oldGroupsLeft + h + r;
  // The width is what remains of the span, so the right edge moves by exactly dx even when the
  // halves above were rounded down.
  const QRect newTracks(tracksLeft, oldTracks.top(), (oldTracksRight + dx - oldGroupsLeft) - h - r,
                        oldTracks.height() + dy);
  place(tracks, newTracks);
  const QRect gt = groupTree->geometry();
  // The tree changes by as much as its group box, which keeps the margins between them.
  place(groupTree, QRect(gt.left(), gt.top(), gt.width() + newGroups.width() - oldGroups.width(),
                         gt.height() + dy));
  const QRect tt = trackTree->geometry();
  // Keeps the tree's distance from its box's left edge, as that edge moves too.
  place(trackTree, QRect(newTracks.left() + (tt.left() - oldTracks.left()), tt.top(),
                         tt.width() + newTracks.width() - oldTracks.width(), tt.height() + dy));
  QWidget* previous = trackTree;
  // These controls keep their size and height on the page and move with its right edge.
  for (int id : {1015, 1042, 1014, 1017, 1043, 1016}) {
    QWidget* w = control(id);
    place(w, w->geometry().translated(dx, 0));
    // Group boxes and other controls that take no focus are moved but left out of the tab order,
    // which continues from the track tree.
    if (w->focusPolicy() != Qt::NoFocus) {
      QWidget::setTabOrder(previous, w);
      previous = w;
    }
  }
  // Tab order follows the table, as the stacking does.
  QWidget::setTabOrder(combo, groupTree);
  QWidget::setTabOrder(groupTree, trackTree);

  // The page itself changes last: dx and dy were derived from its old geometry. It then goes
  // beneath its siblings in the frame.
  setGeometry(A);
  lower();
  update();
}

}  // namespace pages
