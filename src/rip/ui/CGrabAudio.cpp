// SPDX-License-Identifier: GPL-3.0-or-later
#include "rip/ui/CGrabAudio.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimerEvent>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "compilation/Compilation.h"
#include "compilation/TrackCheck.h"
#include "controls/CIconButton.h"
#include "controls/ImageResources.h"
#include "kit/StarBurn.h"
#include "pages/EtchedLine.h"
#include "platform/Mci.h"
#include "rip/CCdPlayer.h"
#include "rip/CdVolume.h"
#include "rip/TrackListing.h"
#include "rip/ui/CGrabProgress.h"
#include "rip/ui/RipSettings.h"
#include "ui_136.h"

namespace rip {

// Drives' read offsets lie within a few sectors; 10 sectors is far beyond any known one.
constexpr int kMaxReadOffset_samples = 10 * 588;
namespace {

// Numbers of the form's widgets. Control<T> turns a number into an object name, so kList is looked
// up as "ctl1016"; each value must match the name that the form gives its widget.
enum Control {
  kList = 1016,
  kTrackGroup = 1018,
  kRefresh = 1021,
  kTotalLabel = 1019,
  kSummary = 1020,
  kSelectAll = 1017,
  kPlayerGroup = 1022,
  kPositionLabel = 1036,
  kPositionSlider = 1032,
  kPositionBar = 1031,
  kStatus = 1037,
  kVolumeLabel = 1035,
  kVolumeSlider = 1033,
  kPlay = 1024,
  kOpen = 1025,
  kStop = 1026,
  kNext = 1027,
  kForw = 1028,
  kBack = 1029,
  kPrev = 1030,
  kGo = 1023,
  kClose = 1034,
};

// The seven player buttons with their icons.
struct PlayerButton {
  int control;
  unsigned icon;
};
// m_buttons runs parallel to this table: the constructor makes one button per entry and
// SetUpPlayerButtons pairs them by index.
constexpr PlayerButton kPlayerButtons[] = {
    {kPrev, 143}, {kBack, 138}, {kForw, 139}, {kNext, 140},
    {kStop, 144}, {kPlay, 142}, {kOpen, 141},
};

// The position bar and slider count ten-thousandths of the current track, whatever its length:
// 2500 is a quarter of the way through. The full value also stands for "stopped".
constexpr int kPositionRange = 10000;

// Text beyond 127 characters is cut off, and the result is read as Latin-1, so this suits short
// status texts and not names from a disc.
QString Format(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return QString::fromLatin1(text);
}

// Clears the wait cursor however ReadToc ends.
struct WaitCursor {
  // Qt keeps override cursors on a stack, so each one set must be restored once. The destructor
  // does that on the early returns of ReadToc as well.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Searches the page's children by object name and type. The result is null when no child has that
// name, or when it is not a T.
template <typename T>
T* CGrabAudio::Control(int id) const {
  return findChild<T*>(QStringLiteral("ctl%1").arg(id));
}

// Builds the page in a fixed order: the helper objects, the form's widgets, the cached pointers,
// the connections, and then OnInitDialog, which uses all of them. The volume object has to exist
// by then because SetUpSliders asks it for its range.
CGrabAudio::CGrabAudio(pages::PageHost& host, SelectedDriveFunction selectedDrive, QWidget* parent)
    : CPage(parent), m_host(host), m_selectedDrive(std::move(selectedDrive)) {
  // Before the window exists: the buttons and the CD volume control.
  for (size_t i = 0; i < std::size(kPlayerButtons); ++i)
    m_buttons.push_back(std::make_unique<controls::CIconButton>());
  m_volume = std::make_unique<CdVolume>();

  Ui::CGrabAudioTemplate ui;
  ui.setupUi(this);
  setWindowTitle(QString());
  m_list = Control<QTreeWidget>(kList);
  m_positionSlider = Control<QSlider>(kPositionSlider);
  m_positionBar = Control<QProgressBar>(kPositionBar);
  m_volumeSlider = Control<QSlider>(kVolumeSlider);
  m_status = Control<QLabel>(kStatus);

  connect(Control<QPushButton>(kRefresh), &QPushButton::clicked, this, &CGrabAudio::OnRefresh);
  connect(Control<QPushButton>(kSelectAll), &QPushButton::clicked, this, &CGrabAudio::OnSelectAll);
  connect(Control<QPushButton>(kGo), &QPushButton::clicked, this, &CGrabAudio::OnGo);
  connect(Control<QPushButton>(kClose), &QPushButton::clicked, this, &CGrabAudio::OnClose);
  connect(Control<QPushButton>(kPlay), &QPushButton::clicked, this, &CGrabAudio::OnPlay);
  connect(Control<QPushButton>(kStop), &QPushButton::clicked, this, &CGrabAudio::OnStop);
  connect(Control<QPushButton>(kPrev), &QPushButton::clicked, this, &CGrabAudio::OnPrev);
  connect(Control<QPushButton>(kNext), &QPushButton::clicked, this, &CGrabAudio::OnNext);
  connect(Control<QPushButton>(kBack), &QPushButton::clicked, this, &CGrabAudio::OnBack);
  connect(Control<QPushButton>(kForw), &QPushButton::clicked, this, &CGrabAudio::OnForw);
  connect(Control<QPushButton>(kOpen), &QPushButton::clicked, this, &CGrabAudio::OnOpen);
  connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CGrabAudio::UpdateSummary);
  // actionTriggered reports the user's actions and not setValue. UpdatePosition sets this slider
  // on each timer tick; with valueChanged those updates would come back as seeks and restart
  // playback.
  connect(m_positionSlider, &QSlider::actionTriggered, this, &CGrabAudio::OnPositionAction);

  OnInitDialog();
  // Only the user's moves write the volume, not the start position set above.
  connect(m_volumeSlider, &QSlider::valueChanged, this, &CGrabAudio::OnVolumeChanged);
}

// The page's start: the track list, the disc's tracks in it, the player and the sliders, and
// the player's position shown as stopped.
void CGrabAudio::OnInitDialog() {
  // The list's columns and the offset box come before ReadToc, which fills both. UpdatePosition
  // comes last, once the position controls have their range.
  SetUpTrackList();
  SetUpReadOptions();
  ReadToc();
  SetUpPlayerButtons();
  SetUpSliders();
  UpdatePosition();
}

// A report view with full-row selection, several rows selectable, the selection shown also
// while the list has no focus; five centred columns.
void CGrabAudio::SetUpTrackList() {
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_list->setRootIsDecorated(false);
  QPalette palette = m_list->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  m_list->setPalette(palette);
  // The sixth column holds the names the disc gives its tracks (CD-Text, a CUE sheet).
  m_list->setColumnCount(kNameColumn + 1);
  m_list->setHeaderLabels({"N", "Start", "Stop", "Length", "Size", "Name"});
  const int widths[] = {25, 70, 70, 70, 70, 200};
  for (int c = 0; c <= kNameColumn; ++c) {
    m_list->setColumnWidth(c, widths[c]);
    m_list->headerItem()->setTextAlignment(c, Qt::AlignCenter);
  }
  // Without this the header would stretch the name column to the list's edge and override its
  // width of 200.
  m_list->header()->setStretchLastSection(false);
}

// These controls are made in code and not by the form, so they have no "ctl" number;
// LayoutControls moves them through their own pointers.
void CGrabAudio::SetUpReadOptions() {
  // A row under the list, which gives up the room.
  const QRect list = m_list->geometry();
  m_list->setGeometry(list.adjusted(0, 0, 0, -24));
  // Measured from the list's old rectangle, copied before it shrank. A list at y 0 with height 200
  // has its bottom at 199: it now ends at 175, and the row takes 179 to 198.
  const int y = list.bottom() - 20;
  m_readTwice = new QCheckBox(QStringLiteral("Read every track twice"), this);
  m_readTwice->setObjectName(QStringLiteral("readTwice"));
  m_readTwice->setGeometry(list.left(), y, 220, 20);
  m_readTwice->setToolTip(
      QStringLiteral("Reads each track twice and compares the copies; a third time when they "
                     "differ. Takes twice as long."));
  m_offsetLabel = new QLabel(QStringLiteral("Read offset (samples):"), this);
  m_offsetLabel->setGeometry(list.right() - 250, y, 150, 20);
  m_offsetLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_readOffset = new QSpinBox(this);
  m_readOffset->setObjectName(QStringLiteral("readOffset"));
  m_readOffset->setRange(-kMaxReadOffset_samples, kMaxReadOffset_samples);
  m_readOffset->setGeometry(list.right() - 95, y, 95, 20);
  m_readOffset->setToolTip(
      QStringLiteral("The drive's read offset correction, remembered for this drive model."));
  // Each change is stored under the drive's identity strings. With neither vendor nor product
  // there is nothing to store it under, so the value then holds only for this page. ReadToc blocks
  // this signal while it loads a stored offset.
  connect(m_readOffset, &QSpinBox::valueChanged, this, [this](int samples) {
    if (!m_facts.vendor.empty() || !m_facts.product.empty())
      SaveReadOffset(m_facts.vendor, m_facts.product, m_facts.revision, samples);
  });
}

// The player buttons draw their icons instead of a caption.
void CGrabAudio::SetUpPlayerButtons() {
  for (size_t i = 0; i < std::size(kPlayerButtons); ++i) {
    auto* button = Control<QPushButton>(kPlayerButtons[i].control);
    m_buttons[i]->AttachControl(button);
    m_buttons[i]->SetImage(kPlayerButtons[i].icon, 0, true, controls::kImageIcon);
    button->setText(QString());
  }
}

// The position's range; the volume's range and level (the larger of the first two channels),
// or a disabled slider where there is no mixer.
void CGrabAudio::SetUpSliders() {
  m_positionBar->setRange(0, kPositionRange);
  m_positionSlider->setRange(0, kPositionRange);
  m_positionSlider->setPageStep(1000);
  // The range is set before the level, because a slider clamps its value to the range it has at
  // that moment. No signal is connected yet, so showing the level does not write it back.
  if (m_volume->Available()) {
    m_volumeSlider->setRange(static_cast<int>(m_volume->Minimum()),
                             static_cast<int>(m_volume->Maximum()));
    m_volumeSlider->setValue(static_cast<int>(m_volume->CurrentLevel()));
  } else {
    m_volumeSlider->setEnabled(false);
  }
}

// The order matters: the timer stops first so that no tick comes during the teardown, and
// UpdatePosition runs while the tracks and the player it reads still exist. A playing disc is
// stopped before its player is destroyed.
CGrabAudio::~CGrabAudio() {
  if (m_timer) {
    StopTimer();
    UpdatePosition();
  }
  m_tracks.clear();
  if (m_player && m_player->IsPlaying()) m_player->Stop();
  m_player.reset();
  m_grabber.reset();
  m_volume.reset();
  m_buttons.clear();
}

// Rebuilds everything that depends on the disc: the list, the records, the player, the grabber and
// the facts for the log. The old state is dropped first, so a return on the way leaves an empty
// list with its summary brought up to date and the Go button disabled.
void CGrabAudio::ReadToc() {
  WaitCursor wait;
  devices::DeviceEntry entry;
  bool haveDrive = true;
  try {
    entry = m_selectedDrive();
  } catch (const std::invalid_argument&) {
    haveDrive = false;  // no drive selected: an empty list, as for a drive without a disc
  }

  // The rows go before the records: UpdateSummary uses a row's number as its index into m_tracks,
  // so a selected row must not outlive its record.
  m_list->clear();
  m_tracks.clear();
  Control<QPushButton>(kGo)->setEnabled(false);

  m_player.reset();
  // Made before the disc is known to be readable, because OnOpen needs a player to move the door
  // of a drive without a disc.
  if (haveDrive) m_player = std::make_unique<CCdPlayer>(entry.drive);

  m_grabber.reset();
  if (!haveDrive || !kit::OpenDrive(entry.Address(), &m_grabber)) {
    UpdateSummary();
    return;
  }

  StarBurn_SetFastReadTOC(true);
  auto toc = std::make_unique<kit::TocInformation>();
  if (!kit::Call(StarBurn_CdvdBurnerGrabber_GetTOCInformation, m_grabber.get(), toc.get())) {
    UpdateSummary();
    return;
  }

  // Replaced only once the table has been read. This also resets the read options, which OnGo sets
  // again before each rip.
  m_facts = RipFacts{};
  m_facts.drive = entry.drive;
  m_facts.toc = *toc;
  m_facts.ids = ComputeDiscIds(*toc);
  {
    std::vector<char> vendor(kit::kTextBufferSize), product(kit::kTextBufferSize),
        revision(kit::kTextBufferSize);
    std::uint32_t type = 0;
    // If the drive does not answer, the three strings stay empty; a changed read offset is then
    // not saved, and the log names the device alone.
    if (kit::Call(StarBurn_CdvdBurnerGrabber_GetDeviceInformation, m_grabber.get(), vendor.data(),
                  product.data(), revision.data(), &type)) {
      m_facts.vendor = vendor.data();
      m_facts.product = product.data();
      m_facts.revision = revision.data();
    }
  }
  if (m_readOffset) {
    // Showing the stored offset must not count as a change by the user, or the handler would save
    // it again at once.
    const QSignalBlocker blockOffset(m_readOffset);
    m_readOffset->setValue(LoadReadOffset(m_facts.vendor, m_facts.product, m_facts.revision));
  }

  kit::CdText names;
  if (kit::Call(StarBurn_CdvdBurnerGrabber_GetCdText, m_grabber.get(), &names)) {
    m_facts.albumTitle = names.albumTitle;
    m_facts.albumPerformer = names.albumPerformer;
  }

  // Filling and selecting the rows would otherwise call UpdateSummary along the way; it is called
  // once at the end instead.
  const QSignalBlocker block(m_list);
  m_tracks = ListAudioTracks(*toc);
  for (TrackInfo& info : m_tracks) {
    // The name arrays are indexed by track number - 1, not by row, so that titles stay with their
    // tracks when data tracks are missing from the list.
    if (info.trackNumber < 1 || info.trackNumber > kit::kMaxTracks) continue;
    info.title = names.titles[info.trackNumber - 1];
    info.performer = names.performers[info.trackNumber - 1];
  }
  for (const TrackInfo& info : m_tracks) {
    TrackRowTexts texts = RowTexts(info);
    auto* row = new QTreeWidgetItem(m_list);
    int c = 0;
    for (const std::string* text :
         {&texts.number, &texts.start, &texts.stop, &texts.length, &texts.size}) {
      row->setText(c, QString::fromStdString(*text));
      row->setTextAlignment(c++, Qt::AlignCenter);
    }
    // The performer is added only where it differs from the album's, as on a compilation: "Title
    // (Performer)". Otherwise it would repeat the same name in each row.
    const std::string name = info.performer.empty() || info.performer == names.albumPerformer
                                 ? info.title
                                 : info.title + " (" + info.performer + ")";
    row->setText(kNameColumn, QString::fromStdString(name));
  }
  m_list->selectAll();
  UpdateSummary();
}

// Relies on row n of the list showing m_tracks[n]. Runs on each selection change and at the end of
// ReadToc, so it also decides whether Go can be pressed.
void CGrabAudio::UpdateSummary() {
  auto* summary = Control<QLabel>(kSummary);
  auto* go = Control<QPushButton>(kGo);
  std::vector<const TrackInfo*> selected;
  for (int row = 0; row < m_list->topLevelItemCount(); ++row)
    if (m_list->topLevelItem(row)->isSelected()) selected.push_back(&m_tracks[size_t(row)]);
  m_selectedCount = static_cast<uint32_t>(selected.size());
  go->setEnabled(!selected.empty());
  summary->setText(QString::fromStdString(SummaryText(selected)));
}

void CGrabAudio::OnSelectAll() {
  for (int row = 0; row < m_list->topLevelItemCount(); ++row)
    m_list->topLevelItem(row)->setSelected(true);
}

// Rips the selected tracks in a modal dialog. On success it writes the log and offers the files to
// the compilation as one group; on any other result it deletes the files written so far. It works
// on copies of the records, so the page's own list keeps its empty WAV paths.
void CGrabAudio::OnGo() {
  std::vector<TrackInfo> selected;
  for (int row = 0; row < m_list->topLevelItemCount(); ++row)
    if (m_list->topLevelItem(row)->isSelected()) selected.push_back(m_tracks[size_t(row)]);
  if (selected.empty()) return;

  // Playback ends before the rip needs the drive.
  OnStop();
  devices::DeviceEntry entry;
  try {
    entry = m_selectedDrive();
  } catch (const std::invalid_argument&) {
    return;  // no drive to rip from
  }

  std::error_code ignoredError;
  int result;
  {
    m_ripping = true;
    CGrabProgress progress(this);
    // The dialog gets bare pointers to entry and to the vector's elements. Both must outlive it,
    // and the vector must not grow until DoModal returns; the WAV paths and read reports come back
    // through the same elements.
    progress.devInfo = &entry;
    progress.trackCount = static_cast<uint32_t>(selected.size());
    progress.trackInfo = selected.data();
    progress.workingDirectory = m_host.WorkingDirectoryPath();
    // Stored in m_facts as well as handed to the dialog, so that the log reports the settings this
    // rip was started with.
    m_facts.read.testAndCopy = m_readTwice && m_readTwice->isChecked();
    m_facts.read.readOffset_samples = m_readOffset ? m_readOffset->value() : 0;
    progress.read = m_facts.read;
    result = progress.DoModal();
    m_ripping = false;
  }

  if (result == CGrabProgress::kIdOk) {
    std::vector<compilation::TrackFile> files;
    for (const TrackInfo& t : selected) {
      compilation::TrackFile file{t.trackNumber, t.wavPath, t.size};
      file.tags = {t.title, t.performer};
      file.silenced_sectors = static_cast<std::uint32_t>(t.grab.silenced_sectors.size());
      file.unstable = t.grab.unstable;
      // The format as the WAV file written for the track gives it, for the compilation page.
      compilation::ReadGrabbedTrackFormat(&file);
      files.push_back(std::move(file));
    }
    // The group's log goes with its rips into the working directory; a log that cannot be
    // written leaves the group without one (the rip itself is whole).
    compilation::GroupInfo info{m_facts.albumTitle, m_facts.albumPerformer, {}};
    std::string error;
    // The text is built after the dialog has filled in the reports. An empty result means no log
    // was written; the group is still offered, and the reason in error is not shown.
    info.ripLog =
        WriteNewRipLog(m_host.WorkingDirectoryPath(), RipLogText(m_facts, selected), &error);
    // Refusals (nine groups, or a track count outside 1..99) show their message and leave the
    // files in the working directory.
    if (m_host.GetCompilation().OfferGroup(files, this, info))
      pages::PostPageMessage(m_host.FrameWindow(), pages::WM_CLOSE_GRAB_PAGE);
    else if (!info.ripLog.empty())
      std::filesystem::remove(info.ripLog, ignoredError);
    return;
  }
  for (const TrackInfo& t : selected) {
    // An empty path means that no file was named for the track. The error code overload keeps a
    // file that is missing or cannot be removed from throwing and ending the loop.
    if (t.wavPath.empty()) continue;
    std::error_code ignored;
    std::filesystem::remove(t.wavPath, ignored);
  }
}

void CGrabAudio::OnClose() {
  pages::PostPageMessage(m_host.FrameWindow(), pages::WM_CLOSE_GRAB_PAGE);
}

// ---- the player ----------------------------------------------------------------------------

bool CGrabAudio::Playing() { return m_player && m_player->IsPlaying(); }

void CGrabAudio::StopTimer() {
  // Zero stands for "no timer", so a second call does nothing, and OnPlay can tell from it whether
  // to start one.
  if (m_timer) killTimer(m_timer);
  m_timer = 0;
}

// Plays from the first selected row, or from the start of the disc when none is selected.
// m_currentIndex is a row of the list and not a track number; the other player handlers use it to
// find the track's limits.
void CGrabAudio::OnPlay() {
  if (!m_player) return;
  int first = -1;
  for (int row = 0; row < m_list->topLevelItemCount() && first < 0; ++row)
    if (m_list->topLevelItem(row)->isSelected()) first = row;
  if (first < 0) {
    m_currentIndex = 0;
    m_player->Play();
  } else {
    m_currentIndex = first;
    m_player->PlayFrom(StartTime(m_tracks[size_t(first)]));
  }
  // Ticks twice a second to drive UpdatePosition. Pressing Play again while the timer runs only
  // moves the playback, so there is never a second timer.
  if (!m_timer) m_timer = startTimer(500);
  // Without an audio output device the CD "plays" by the clock alone; the user is told once.
  if (!m_soundHintGiven && m_player->IsPlaying() && !platform::MciSoundOutputAvailable()) {
    m_soundHintGiven = true;
    m_soundHint_ticks = kSoundHint_ticks;
    m_status->setText(kNoSoundHint);
  }
}

// The player stops before UpdatePosition runs, so that call finds nothing playing and shows
// "stopped". UpdatePosition itself calls this at a track's end; the nested call ends there for the
// same reason.
void CGrabAudio::OnStop() {
  if (!Playing()) return;
  m_player->Stop();
  if (m_timer) {
    StopTimer();
    UpdatePosition();
  }
}

// Steps through the rows of the list, whether selected or not, and does nothing at the first row
// or while stopped.
void CGrabAudio::OnPrev() {
  if (!Playing() || m_currentIndex <= 0) return;
  --m_currentIndex;
  m_player->PlayFrom(StartTime(m_tracks[size_t(m_currentIndex)]));
}

void CGrabAudio::OnNext() {
  if (!Playing() || m_currentIndex >= m_list->topLevelItemCount() - 1) return;
  ++m_currentIndex;
  m_player->PlayFrom(StartTime(m_tracks[size_t(m_currentIndex)]));
}

void CGrabAudio::OnBack() {
  if (!Playing() || m_tracks.empty()) return;
  // The position is in seconds from the start of the disc, and times are in hundredths. At 65 s in
  // a track starting at 6000, going back gives 4500, which is raised to 6000: the jump stays
  // within the track.
  int32_t t = (m_player->PositionSeconds() - 20) * 100;
  int32_t start = StartTime(m_tracks[size_t(m_currentIndex)]);
  if (t < start) t = start;
  m_player->PlayFrom(t);
}

void CGrabAudio::OnForw() {
  if (!Playing() || m_tracks.empty()) return;
  int32_t t = (m_player->PositionSeconds() + 20) * 100;
  int32_t end = EndTime(m_tracks[size_t(m_currentIndex)]);
  // A jump past the end lands on the start of the track's last sector. Once UpdatePosition reads a
  // position at or beyond that point, it stops playback.
  if (t > end) t = end;
  m_player->PlayFrom(t);
}

// The door may have opened on the old disc or closed on a new one, so the table is read again
// either way. This also replaces the player that was just used.
void CGrabAudio::OnOpen() {
  if (!m_player) return;
  m_player->ToggleDoor();
  ReadToc();
}

// Shows the playing position and ends playback at the end of the current track, so it does more
// than display. Called from the timer, and directly wherever the state has changed.
void CGrabAudio::UpdatePosition() {
  auto stopped = [this] {
    m_soundHint_ticks = 0;
    m_status->setText("stopped");
    m_positionBar->setValue(kPositionRange);
    m_positionSlider->setValue(kPositionRange);
  };
  if (!Playing() || m_tracks.empty() || size_t(m_currentIndex) >= m_tracks.size()) {
    stopped();
    return;
  }
  int32_t p = m_player->PositionTime();
  const TrackInfo& track = m_tracks[size_t(m_currentIndex)];
  int32_t start = StartTime(track), end = EndTime(track);
  if (p >= end) {
    OnStop();
    // Needed besides OnStop, which refreshes the display only when the timer was running.
    stopped();
    return;
  }
  // Time within the track. With start 6000 and position 9000 it is 3000, and the status reads
  // "00:30 (01:30)": the track time, then the disc time in parentheses.
  int32_t r = p - start;
  if (m_soundHint_ticks > 0) {
    --m_soundHint_ticks;  // the hint stays readable for a few ticks before the time replaces it
  } else {
    m_status->setText(Format("Track %02i Time %02i:%02i (%02i:%02i)", m_currentIndex + 1, r / 6000,
                             (r % 6000) / 100, p / 6000, (p % 6000) / 100));
  }
  // With start 6000, end 18000 and position 9000 this is 3000 / 12000 x 10000 = 2500. It is
  // negative while the player is still before the track's start; a progress bar ignores a value
  // below its range, hence the clamp for the bar, while the slider clamps by itself.
  int v = static_cast<int>(static_cast<double>(r) / (end - start) * kPositionRange);
  m_positionBar->setValue(std::max(v, 0));
  m_positionSlider->setValue(v);
}

// Only dragging and page steps seek; single steps and jumps to either end are ignored. While
// stopped, a move has no effect on the player.
void CGrabAudio::OnPositionAction(int action) {
  if (action != QAbstractSlider::SliderPageStepSub &&
      action != QAbstractSlider::SliderPageStepAdd && action != QAbstractSlider::SliderMove)
    return;
  if (!Playing() || m_tracks.empty()) return;
  const TrackInfo& track = m_tracks[size_t(m_currentIndex)];
  int32_t start = StartTime(track), end = EndTime(track);
  // sliderPosition already holds the new place when this signal arrives; value is updated only
  // afterwards and would give the old one.
  int s = m_positionSlider->sliderPosition();
  int min = m_positionSlider->minimum(), max = m_positionSlider->maximum();
  // The reverse of the sum in UpdatePosition: slider 2500 in a track from 6000 to 18000 gives
  // 12000 / 10000 x 2500 + 6000 = 9000.
  auto t = static_cast<int32_t>(static_cast<double>(end - start) / (max - min) * (s - min) + start);
  if (t > end) t = end;
  m_player->PlayFrom(t);
}

void CGrabAudio::OnVolumeChanged(int value) { m_volume->SetLevel(static_cast<uint32_t>(value)); }

// ---- window events -------------------------------------------------------------------------

void CGrabAudio::timerEvent(QTimerEvent* event) {
  // Other timers of the page are left to the base class, which gets the event in any case.
  if (event->timerId() == m_timer) UpdatePosition();
  CPage::timerEvent(event);
}

void CGrabAudio::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ThemeChange && Playing()) OnStop();
  CPage::changeEvent(event);
}

void CGrabAudio::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int width = m_host.FrameClientWidth();
  pages::DrawEtchedLine(painter, palette(), width);
}

// Moves each control by the difference between the page's present size and its new area, so
// nothing has to remember the original layout. A page of 600 x 400 in an area of 700 x 450 gives
// dx 100 and dy 50; an unchanged size gives no shift.
void CGrabAudio::LayoutControls() {
  const QRect area = m_host.GetPageArea();
  const int dx = area.width() - width(), dy = area.height() - height();
  auto apply = [this](int id, auto rule) {
    if (QWidget* w = Control(id)) w->setGeometry(rule(w->geometry()));
  };
  auto grow = [&](QRect r) { return QRect(r.x(), r.y(), r.width() + dx, r.height() + dy); };
  auto down = [&](QRect r) { return r.translated(0, dy); };
  auto rightDown = [&](QRect r) { return r.translated(dx, dy); };
  auto widenDown = [&](QRect r) { return QRect(r.x(), r.y() + dy, r.width() + dx, r.height()); };
  const int newWidth = area.width(), oldWidth = width();
  // The halves are taken separately so that rounding cancels out over repeated resizing: from 600
  // to 601 to 602 the shifts are 0 and 1. Halving each difference would give 0 twice, and the
  // controls would drift from the centre.
  auto centre = [&](QRect r) {
    return QRect(newWidth / 2 + r.x() - oldWidth / 2, r.y() + dy, r.width(), r.height());
  };

  for (int id : {kTrackGroup, kList}) apply(id, grow);
  for (QWidget* w : {static_cast<QWidget*>(m_readTwice), static_cast<QWidget*>(m_offsetLabel)})
    if (w) w->setGeometry(down(w->geometry()));
  if (m_readOffset) m_readOffset->setGeometry(rightDown(m_readOffset->geometry()));
  // The second half of the label's move. The loop above has already moved it down, and this shift
  // to the right keeps it beside the offset box.
  if (m_offsetLabel) m_offsetLabel->setGeometry(m_offsetLabel->geometry().translated(dx, 0));
  for (int id : {kRefresh, kPlay, kOpen, kStop, kNext, kForw, kBack, kPrev, kPositionLabel,
                 kVolumeLabel, kPositionBar})
    apply(id, down);
  for (int id : {kSelectAll, kGo, kClose}) apply(id, rightDown);
  for (int id : {kTotalLabel, kSummary}) apply(id, centre);
  for (int id : {kPlayerGroup, kStatus, kPositionSlider, kVolumeSlider}) apply(id, widenDown);
  // Must follow the moves: dx, dy and the old width are taken from the page's present size, and
  // the next call measures from the size set here.
  setGeometry(area);
  update();
}

}  // namespace rip
