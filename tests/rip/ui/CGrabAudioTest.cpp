// SPDX-License-Identifier: GPL-3.0-or-later
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>

#include "rip/CCdPlayer.h"
#include "rip/ui/CGrabAudio.h"
#include "rip/ui/GrabPageFixture.h"
#include "support/SlowDrives.h"

using namespace grab_test;

namespace {

std::string Column(QTreeWidget* list, int row, int column) {
  return list->topLevelItem(row)->text(column).toStdString();
}
std::string Text(QLabel* label) { return label->text().toStdString(); }

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Ask(const char* command) {
  std::string answer;
  platform::MciSendString(command, &answer, 64);
  return answer;
}

TEST_F(GrabPageTest, TwelveTracksAreListedAndSelectedAndTheSummaryFollowsTheSelection) {
  Open({std::vector<cue_image::Track>(12, {75})});
  auto* list = Control<QTreeWidget>(1016);
  ASSERT_EQ(list->topLevelItemCount(), 12);
  EXPECT_EQ(Column(list, 0, 0), "1");
  EXPECT_EQ(Column(list, 11, 0), "12");
  // Track 1: sectors 0..74, 00:02:00 to 00:02:74, one second; 74 sectors of 2352 bytes by the
  // page's rule.
  EXPECT_EQ(Column(list, 0, 1), "00:02.00");
  EXPECT_EQ(Column(list, 0, 2), "00:02.98");
  EXPECT_EQ(Column(list, 0, 3), "00:01.00");
  EXPECT_EQ(Column(list, 0, 4), "0 169 KB");
  EXPECT_EQ(list->selectedItems().size(), 12);
  EXPECT_EQ(Text(Control<QLabel>(1020)), "12 Tracks, 00:12.00 (2 039 KB)");
  EXPECT_TRUE(Control<QPushButton>(1023)->isEnabled());

  list->clearSelection();
  EXPECT_EQ(Text(Control<QLabel>(1020)), "No tracks selected");
  EXPECT_FALSE(Control<QPushButton>(1023)->isEnabled());
  list->topLevelItem(4)->setSelected(true);
  EXPECT_EQ(Text(Control<QLabel>(1020)), "1 Track, 00:01.00 (0 169 KB)");

  QTest::mouseClick(Control<QPushButton>(1017), Qt::LeftButton);
  EXPECT_EQ(list->selectedItems().size(), 12);
}

TEST_F(GrabPageTest, DataTracksGetNoRowAndGoRipsTheRowsTrackIntoANewGroup) {
  Open({{{150, false}, {75}, {100}, {150, false}}});
  auto* list = Control<QTreeWidget>(1016);
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(Column(list, 0, 0), "2");
  EXPECT_EQ(Column(list, 1, 0), "3");
  ASSERT_EQ(page_->tracks().size(), 2u);
  EXPECT_EQ(page_->tracks()[1].trackNumber, 3u);

  list->clearSelection();
  list->topLevelItem(0)->setSelected(true);
  QTest::mouseClick(Control<QPushButton>(1023), Qt::LeftButton);

  ASSERT_EQ(host_->compilation.groupCount(), 1u);
  auto group = host_->compilation.tracks(0);
  ASSERT_EQ(group.size(), 1u);
  EXPECT_EQ(group[0].number, 2u);
  EXPECT_EQ(group[0].size, 74u * 2352);
  // The WAV holds track 2's sectors, 150..224 of the disc, after its 44-byte header.
  std::vector<uint8_t> wav = FileBytes(group[0].path);
  ASSERT_EQ(wav.size(), 44u + 75 * 2352);
  for (uint32_t s : {0u, 74u}) {
    auto expected = cue_image::SectorBytes(150 + s);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), wav.begin() + 44 + s * 2352)) << s;
  }
  QApplication::processEvents();
  EXPECT_EQ(host_->frame.messages, std::vector<int>{pages::WM_CLOSE_GRAB_PAGE});
}

TEST_F(GrabPageTest, GoWithNineGroupsRipsThenRefusesAndKeepsThePageAndTheFiles) {
  Open({{{75}, {75}}});
  for (int g = 0; g < 9; ++g)
    ASSERT_TRUE(host_->compilation.AppendGroup(std::vector<compilation::TrackFile>{
        {1, (dir_ / ("old" + std::to_string(g))).string(), 1}}));
  QTest::mouseClick(Control<QPushButton>(1023), Qt::LeftButton);
  ASSERT_EQ(boxes_.Texts().size(), 1u);
  EXPECT_EQ(
      boxes_.Texts()[0].rfind(std::string(compilation::kGroupLimitMessage) +
                                  "\nA DVD-Audio disc holds at most 9 groups and the compilation",
                              0),
      0u);
  EXPECT_EQ(host_->compilation.groupCount(), 9u);
  int wavs = 0;
  for (const auto& entry : fs::directory_iterator(host_->workDir))
    wavs += entry.path().extension() == ".wav";
  EXPECT_EQ(wavs, 2);
  QApplication::processEvents();
  EXPECT_TRUE(host_->frame.messages.empty());
}

TEST_F(GrabPageTest, CancellingTheRipAddsNoGroupAndLeavesNoFile) {
  // Slow reads keep the rip running when the test cancels.
  testing_support::SlowDrives slow;
  Open({{{300}, {300}, {300}}});
  boxes_.Answer(platform::Answer::Yes);
  // Cancel once the second track is being read.
  auto* timer = new QTimer(page_.get());  // goes with the page
  QObject::connect(timer, &QTimer::timeout, page_.get(), [timer] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* label = w->findChild<QLabel*>("ctl1041");
      if (w->isVisible() && label && label->text() == "Track 02") {
        timer->stop();
        QTest::mouseClick(w->findChild<QPushButton*>("ctl2"), Qt::LeftButton);
        return;
      }
    }
  });
  timer->start(10);
  QTest::mouseClick(Control<QPushButton>(1023), Qt::LeftButton);

  EXPECT_EQ(boxes_.Texts(), std::vector<std::string>{"Are you sure you want to cancel?"});
  EXPECT_EQ(host_->compilation.groupCount(), 0u);
  EXPECT_TRUE(fs::is_empty(host_->workDir));
  EXPECT_EQ(page_->tracks().size(), 3u);  // the page stays with its list
}

TEST_F(GrabPageTest, ChangingTheDriveReadsTheNewDrivesList) {
  Open({{{75}, {75}}, {{75}, {75}, {75}}});
  EXPECT_EQ(Control<QTreeWidget>(1016)->topLevelItemCount(), 2);
  host_->selected = 1;
  page_->OnRefresh();
  EXPECT_EQ(Control<QTreeWidget>(1016)->topLevelItemCount(), 3);
}

// Track 1 is 3:13.70 long, so that track 2 starts at 03:15:70; track 2 lasts 60 seconds.
constexpr uint32_t kTrack1_sectors = (3 * 60 + 15) * 75 + 70 - 150;

TEST_F(GrabPageTest, PlayStartsAtTheTracksMinuteAndSecondWithFrame30AndTheTimerRunsOnce) {
  Open({{{kTrack1_sectors, true, true}, {60 * 75, true, true}}});
  auto* list = Control<QTreeWidget>(1016);
  list->clearSelection();
  list->topLevelItem(1)->setSelected(true);
  page_->OnPlay();
  EXPECT_EQ(Ask("status ecdrom position"), "03:15:30");
  EXPECT_EQ(page_->currentIndex(), 1);
  const int timer = page_->timerId();
  EXPECT_NE(timer, 0);
  page_->OnPlay();
  EXPECT_EQ(page_->timerId(), timer);

  // The first tick may come before the track's own start: Time 00:00 and an empty bar.
  page_->UpdatePosition();
  EXPECT_EQ(Text(Control<QLabel>(1037)), "Track 02 Time 00:00 (03:15)");
  EXPECT_EQ(Control<QProgressBar>(1031)->value(), 0);

  // 16270 is 2:42.70: minute 02, second 42, frame 30.
  ASSERT_EQ(page_->player()->PlayFrom(16270), 0u);
  EXPECT_EQ(Ask("status ecdrom position"), "02:42:30");
}

TEST_F(GrabPageTest, PlayerButtonsStayInsideTheTrackAndTheListAndTheTrackEndStops) {
  // Tracks of 60 s from 00:02:00, 01:02:00 and 02:02:00.
  Open({{{60 * 75, true, true}, {60 * 75, true, true}, {60 * 75, true, true}}});
  auto* list = Control<QTreeWidget>(1016);
  // No selection: "play" starts at the start of the disc with the first row.
  list->clearSelection();
  page_->OnPlay();
  EXPECT_EQ(page_->currentIndex(), 0);
  page_->OnPrev();  // first row: nothing
  EXPECT_EQ(Ask("status ecdrom position"), "00:02:00");

  now_ms_ += 5000;  // 5 s into track 1: back goes to the track's start
  page_->OnBack();
  EXPECT_EQ(Ask("status ecdrom position"), "00:02:30");

  page_->OnNext();
  page_->OnNext();
  EXPECT_EQ(page_->currentIndex(), 2);
  page_->OnNext();  // last row: nothing
  EXPECT_EQ(page_->currentIndex(), 2);
  EXPECT_EQ(Ask("status ecdrom position"), "02:02:30");

  page_->OnPrev();
  EXPECT_EQ(page_->currentIndex(), 1);
  EXPECT_EQ(Ask("status ecdrom position"), "01:02:30");
  now_ms_ += 50'000;  // 10 s before the track's end: forw goes to its end
  page_->OnForw();
  EXPECT_EQ(Ask("status ecdrom position"), "02:01:30");
  page_->UpdatePosition();
  EXPECT_TRUE(page_->player()->IsPlaying());
  now_ms_ += 1000;  // past the track's end (the device plays on): the next tick stops
  page_->UpdatePosition();
  EXPECT_FALSE(page_->player()->IsPlaying());
  EXPECT_EQ(page_->timerId(), 0);
  EXPECT_EQ(Text(Control<QLabel>(1037)), "stopped");
  EXPECT_EQ(Control<QProgressBar>(1031)->value(), 10000);

  // Stopped: the buttons do nothing, "stop" rewinds nothing further.
  page_->OnPrev();
  EXPECT_EQ(page_->currentIndex(), 1);
}

// Without an audio output device the player says so once, then shows its times as usual.
TEST_F(GrabPageTest, PlayingWithoutSoundOutputSaysSoOnce) {
  Open({{{60 * 75}, {60 * 75}}});
  sound_ = false;
  auto* status = Control<QLabel>(1037);
  page_->OnPlay();
  EXPECT_EQ(Text(status), rip::kNoSoundHint);
  for (int tick = 0; tick < 6; ++tick) page_->UpdatePosition();
  EXPECT_EQ(Text(status), rip::kNoSoundHint) << "readable for a few ticks";
  page_->UpdatePosition();
  EXPECT_EQ(Text(status), "Track 01 Time 00:00 (00:02)");
  page_->OnStop();
  page_->OnPlay();
  EXPECT_NE(Text(status), rip::kNoSoundHint) << "not twice";
  page_->UpdatePosition();
  EXPECT_EQ(Text(status), "Track 01 Time 00:00 (00:02)");

  sound_ = true;  // with sound there is no hint at all
  page_.reset();
  page_ = std::make_unique<rip::CGrabAudio>(
      *host_, [host = host_.get()] { return host->GetSelectedDrive(); }, &host_->frame);
  status = Control<QLabel>(1037);
  page_->OnPlay();
  EXPECT_NE(Text(status), rip::kNoSoundHint);
}

TEST_F(GrabPageTest, OpenTogglesTheTrayAndReadsTheListAgain) {
  Open({{{75}, {75}}});
  page_->OnOpen();  // a disc is in: the tray opens
  EXPECT_EQ(Ask("status ecdrom mode"), "open");
  // With the tray open the drive holds no disc: no tracks to rip.
  EXPECT_EQ(Control<QTreeWidget>(1016)->topLevelItemCount(), 0);
  EXPECT_EQ(Text(Control<QLabel>(1020)), "No tracks selected");
  EXPECT_FALSE(Control<QPushButton>(1023)->isEnabled());
  page_->OnOpen();  // no disc: closing takes time, so the tray stays closed
  EXPECT_EQ(Ask("status ecdrom media present"), "true");
  EXPECT_EQ(Control<QTreeWidget>(1016)->topLevelItemCount(), 2);
  EXPECT_TRUE(Control<QPushButton>(1023)->isEnabled());
}

TEST_F(GrabPageTest, VolumeSliderSetsBothChannelsAndThePageRestoresThem) {
  struct Case {
    const char* name;
    std::vector<uint32_t> values;  // empty: no compact-disc source at all
    int sliderStart;
    std::vector<uint32_t> afterMove;
  } cases[] = {
      {"stereo", {30000, 40000}, 40000, {1234, 1234}},
      {"mono", {30000}, 30000, {1234}},
      {"none", {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layout = platform::mixer::DefaultLayout();
    auto& sources = layout[0].destinations[0].sources;
    if (c.values.empty()) {
      sources.pop_back();
    } else {
      sources[1].channels = static_cast<uint32_t>(c.values.size());
      sources[1].values = c.values;
    }
    platform::mixer::InstallLayout(layout);
    Open({{{75}}});
    auto* slider = Control<QSlider>(1033);
    EXPECT_EQ(slider->value(), c.sliderStart);
    EXPECT_EQ(platform::mixer::CdLineVolume(), c.values);  // opening the page changed nothing
    slider->setValue(1234);
    EXPECT_EQ(platform::mixer::CdLineVolume(), c.afterMove);
    page_.reset();
    EXPECT_EQ(platform::mixer::CdLineVolume(), c.values);
    TearDown();
  }
}

TEST_F(GrabPageTest, LayoutFollowsThePageArea) {
  Open({{{75}}});
  page_->resize(622, 400);
  QRect list = Control(1016)->geometry(), go = Control(1023)->geometry();
  QRect summary = Control(1020)->geometry(), refresh = Control(1021)->geometry();
  QRect slider = Control(1032)->geometry();
  host_->area = QRect(0, 30, 822, 500);
  page_->LayoutControls();
  EXPECT_EQ(page_->geometry(), host_->area);
  EXPECT_EQ(Control(1016)->geometry(), list.adjusted(0, 0, 200, 100));
  EXPECT_EQ(Control(1023)->geometry(), go.translated(200, 100));
  EXPECT_EQ(Control(1021)->geometry(), refresh.translated(0, 100));
  EXPECT_EQ(Control(1020)->geometry(), summary.translated(822 / 2 - 622 / 2, 100));
  EXPECT_EQ(Control(1032)->geometry(), slider.translated(0, 100).adjusted(0, 0, 200, 0));
}

}  // namespace
