// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "devices/DeviceList.h"
#include "rip/ui/CGrabProgress.h"
#include "support/CueImage.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/SlowDrives.h"

namespace fs = std::filesystem;

namespace {

// Runs the modal rip dialog against a disc image written for each test, then checks its result
// code, the questions it asked and the WAV files it left. SetUp starts the kit with that image as
// a drive and lists its three tracks. Fill gives the dialog raw pointers into the fixture, and the
// rip stores each wavPath back through them, so those members must stay put until DoModal returns.
// DoModal blocks, so a test arms its key press or click with WhenShown beforehand and the dialog's
// own event loop runs it.
class GrabProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep test processes that run side by side out of each other's
    // directories.
    dir_ = fs::temp_directory_path() /
           ("grab-progress-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    kit::StartOptions options;
    options.sysfsRoot = "";
    // The 4000-sector middle track, about 53 seconds of audio, makes up nearly the whole length of
    // the rip.
    options.cdImages = {cue_image::Write(dir_, "disc", {{75}, {4000}, {75}}).string()};
    ASSERT_EQ(devices::DiscoverDrives(options, &drives_), devices::Discovery::Ok);
    entry_ = drives_[0];
    for (uint32_t n : {1u, 2u, 3u}) {
      rip::TrackInfo t;
      t.trackNumber = n;
      tracks_.push_back(t);
    }
  }
  void TearDown() override {
    devices::ShutDownKit();
    fs::remove_all(dir_);
  }
  void Fill(rip::CGrabProgress& dialog, uint32_t count) {
    dialog.devInfo = &entry_;
    // A count below three rips only the leading entries of tracks_.
    dialog.trackCount = count;
    dialog.trackInfo = tracks_.data();
    dialog.workingDirectory = dir_.string();
  }
  // Runs f on the dialog once it is shown.
  static void WhenShown(rip::CGrabProgress& dialog, std::function<void()> f) {
    auto* timer = new QTimer(&dialog);  // goes with the dialog
    // f is captured by value because WhenShown has returned long before the timer fires.
    QObject::connect(timer, &QTimer::timeout, &dialog, [timer, &dialog, f] {
      if (!dialog.isVisible()) return;
      // The timer stops before f runs, since f may open a question with its own event loop, where
      // another tick would call f again.
      timer->stop();
      f();
    });
    timer->start(1);
  }

  fs::path dir_;
  devices::DeviceList drives_;
  devices::DeviceEntry entry_;
  std::vector<rip::TrackInfo> tracks_;
};

TEST_F(GrabProgressTest, RipOfOneTrackEndsWithOkAndFullBarsAndEnterDoesNothing) {
  ScriptedMessageBoxes boxes;
  rip::CGrabProgress dialog(nullptr);
  Fill(dialog, 1);
  WhenShown(dialog, [&] {
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
  });
  EXPECT_EQ(dialog.DoModal(), rip::CGrabProgress::kIdOk);
  EXPECT_TRUE(boxes.Texts().empty());
  EXPECT_EQ(dialog.windowTitle(), "Progress");
  EXPECT_EQ(dialog.findChild<QProgressBar*>("ctl1039")->value(), 1000);
  EXPECT_EQ(dialog.findChild<QProgressBar*>("ctl1040")->value(), 1000);
  EXPECT_EQ(dialog.findChild<QLabel*>("ctl1041")->text(), "Track 01");
  EXPECT_TRUE(fs::exists(tracks_[0].wavPath));
}

TEST_F(GrabProgressTest, CancelAnsweredNoLetsTheRipGoOn) {
  // Slow reads keep the rip running until Escape has asked the question: an image drive
  // reads the three tracks faster than the dialog takes to show.
  testing_support::SlowDrives slow;
  ScriptedMessageBoxes boxes;
  boxes.Answer(platform::Answer::No);
  rip::CGrabProgress dialog(nullptr);
  Fill(dialog, 3);
  WhenShown(dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
  EXPECT_EQ(dialog.DoModal(), rip::CGrabProgress::kIdOk);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Are you sure you want to cancel?"});
  // An answer of No must not cost a track: the files of all three have to be there.
  for (const auto& t : tracks_) EXPECT_TRUE(fs::exists(t.wavPath)) << t.trackNumber;
}

// The worker ends while the question is open: its end ends the dialog with IDOK
// inside the question's loop, and the answer still decides.
TEST_F(GrabProgressTest, WorkerFinishingDuringTheQuestionLeavesTheDecisionToTheAnswer) {
  // Slow reads keep the rip running until the click has asked the question.
  testing_support::SlowDrives slow;
  for (platform::Answer answer : {platform::Answer::Yes, platform::Answer::No}) {
    bool asked = false;
    rip::CGrabProgress dialog(nullptr);
    // The handler holds references to this turn's locals, so the previous handler is put back
    // before the turn ends.
    auto previous = platform::SetMessageBoxHandler([&](const platform::MessageBoxRequest& r) {
      EXPECT_EQ(r.text, "Are you sure you want to cancel?");
      // The loop below returns only once the dialog is hidden, so the answer arrives after the
      // worker's end has been handled.
      asked = true;
      while (dialog.isVisible()) QApplication::processEvents(QEventLoop::AllEvents, 10);
      return answer;
    });
    Fill(dialog, 3);
    WhenShown(dialog,
              [&] { QTest::mouseClick(dialog.findChild<QPushButton*>("ctl2"), Qt::LeftButton); });
    int result = dialog.DoModal();
    platform::SetMessageBoxHandler(previous);
    EXPECT_TRUE(asked);
    // Yes gives kIdCancel even though the worker had already finished.
    EXPECT_EQ(result, answer == platform::Answer::Yes ? rip::CGrabProgress::kIdCancel
                                                      : rip::CGrabProgress::kIdOk);
  }
}

TEST_F(GrabProgressTest, DriveObjectThatCannotBeMadeEndsWithCancel) {
  ScriptedMessageBoxes boxes;
  devices::DeviceEntry nowhere = entry_;
  // Only a copy of the entry gets the port without a drive, and it replaces the pointer that Fill
  // set.
  nowhere.port = 200;
  rip::CGrabProgress dialog(nullptr);
  Fill(dialog, 1);
  dialog.devInfo = &nowhere;
  EXPECT_EQ(dialog.DoModal(), rip::CGrabProgress::kIdCancel);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  // A result of 0 from rfind with start 0 means the text begins with this prefix; the rest may
  // vary.
  EXPECT_EQ(boxes.Texts()[0].rfind("ERROR::StarBurn_CdvdBurnerGrabber_Create\nThe drive ", 0), 0u);
}

}  // namespace
