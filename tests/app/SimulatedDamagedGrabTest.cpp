// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program grabbing a damaged CD from a simulated drive (merivox-simdrive), offscreen:
// the grab dialog ends with a summary of the damage, the compilation marks the damaged track
// and keeps the group's rip log, and the burn page asks before it writes such tracks.
//
// The test runs itself again under merivox-simdrive (the drives must be there when the
// program starts); the outer run only checks how the inner one ended.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/CMainFrame.h"
#include "app/Commands.h"
#include "burn/ui/CBurnDVDA.h"
#include "controls/ControlLookup.h"
#include "pages/CompilationPage.h"
#include "rip/ui/CGrabAudio.h"
#include "simdrive/SimRun.h"
#include "support/CueImage.h"
#include "support/ScriptedMessageBoxes.h"
#include "tests/app/FrameFixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDirVariable = "MERIVOX_DAMAGED_GRAB_TEST_DIR";

// Tracks of 75, 150 and 100 sectors; sectors 100-104 (25-29 of track 2) cannot be read.
const std::vector<cue_image::Track> kDisc = {{75}, {150}, {100}};
constexpr const char* kFault = ",fault=read-error@100-104";

TEST(DamagedGrab, TheDamageIsSummedUpMarkedLoggedAndAskedAboutBeforeBurning) {
  if (const char* d = std::getenv(kDirVariable); !d) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir = fs::temp_directory_path() / ("damaged-grab-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path cue = cue_image::Write(dir, "disc", kDisc);
    {
      // The disc names itself and its second track.
      std::string sheet = simdrive_test::ReadText(cue);
      sheet.insert(0, "TITLE \"Damaged Album\"\nPERFORMER \"The Band\"\n");
      const auto at = sheet.find("TRACK 02 AUDIO\n") + 15;
      sheet.insert(at, "    TITLE \"Scratched\"\n");
      std::ofstream(cue) << sheet;
    }
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    ::setenv(kDirVariable, dir.c_str(), 1);
    const auto run = testing_support::RunProgram(
        dir,
        {simdrive_test::BinDir() + "/merivox-simdrive", "--drive",
         "audio-cd:" + cue.string() + kFault, "--drive", "blank:dvd-r:" + (dir / "dvd-r").string(),
         "--log", (dir / "log").string(), "--", self,
         "--gtest_filter=" + std::string(info->test_suite_name()) + "." + info->name()},
        // The settings the page remembers go into the test's folder.
        {.environment = {{"XDG_CONFIG_HOME", (dir / "config").string()}}});
    ::unsetenv(kDirVariable);
    EXPECT_EQ(run.status, 0) << run.all();
    // Nothing was written to the blank disc: the burn was declined.
    const std::string end = simdrive_test::EndState(simdrive_test::ReadText(dir / "log"), 1);
    EXPECT_NE(end.find("recorded=0"), std::string::npos) << end;
    fs::remove_all(dir);
    return;
  }
  const fs::path dir = std::getenv(kDirVariable);
  ScriptedMessageBoxes boxes;
  app::CMainFrame frame(kit::StartOptions{});
  ASSERT_TRUE(frame.LoadFrame());
  frame.resize(800, 600);
  frame.show();
  frame.driveSelector()->setCurrentIndex(0);
  frame.compilationPage()->findChild<QPushButton*>("ctl1014")->click();
  ASSERT_TRUE(frame_fixture::WaitFor([&] { return frame.grabPage() != nullptr; }, 20000));
  auto* page = qobject_cast<rip::CGrabAudio*>(frame.grabPage());
  ASSERT_TRUE(page);
  ASSERT_EQ(page->tracks().size(), 3u);
  // The disc's names beside the rows.
  auto* list = page->findChild<QTreeWidget*>(QStringLiteral("ctl1016"));
  ASSERT_TRUE(list);
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(list->topLevelItem(0)->text(5).toStdString(), "");
  EXPECT_EQ(list->topLevelItem(1)->text(5).toStdString(), "Scratched");
  // Reading twice is off at first; the read offset is remembered for the drive.
  EXPECT_FALSE(page->readTwice()->isChecked());
  EXPECT_EQ(page->readOffset()->value(), 0);
  page->readOffset()->setValue(6);
  page->findChild<QPushButton*>("ctl1021")->click();  // Refresh: the list and the drive again
  EXPECT_EQ(page->readOffset()->value(), 6);
  page->readOffset()->setValue(0);
  page->findChild<QPushButton*>("ctl1023")->click();  // GO
  ASSERT_TRUE(frame_fixture::WaitFor([&] { return frame.grabPage() == nullptr; }, 60000));

  // One box: the summary, with the damaged track, its silence and the advice.
  const auto texts = boxes.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("Track 2: 5 unreadable sectors (0.07 s) replaced by silence at "
                          "00:01:25-00:01:29"),
            std::string::npos)
      << texts[0];
  EXPECT_NE(texts[0].find("clean it and grab again"), std::string::npos) << texts[0];
  EXPECT_EQ(texts[0].find("Track 1"), std::string::npos) << texts[0];

  // The records carry the damage, and the group its log.
  const auto& c = frame.GetCompilation();
  auto group = c.tracks(0);
  ASSERT_EQ(group.size(), 3u);
  EXPECT_EQ(group[0].silenced_sectors, 0u);
  EXPECT_EQ(group[1].silenced_sectors, 5u);
  EXPECT_EQ(group[2].silenced_sectors, 0u);
  const std::string log = simdrive_test::ReadText(c.group(0).ripLog);
  EXPECT_NE(log.find("  Silenced sectors: 5 at 00:01:25-00:01:29 (100-104)\n"), std::string::npos)
      << log;
  const fs::path saved = dir / "saved.log";
  EXPECT_EQ(frame.compilationPage()->SaveRipLogAs(0, saved.string()), "");
  EXPECT_EQ(simdrive_test::ReadText(saved), log);

  // The tree names the disc and its track, and marks the damaged track only.
  EXPECT_EQ(c.group(0).albumTitle, "Damaged Album");
  EXPECT_EQ(c.group(0).albumPerformer, "The Band");
  QTreeWidget* tracks = frame.compilationPage()->trackTree();
  ASSERT_EQ(tracks->topLevelItemCount(), 1);
  QTreeWidgetItem* disc = tracks->topLevelItem(0);
  EXPECT_EQ(disc->text(0).toStdString(), "Disc 1 - Damaged Album");
  ASSERT_EQ(disc->childCount(), 3);
  EXPECT_EQ(disc->child(0)->text(0).toStdString(), "Track 01  [16-bit 44.1 kHz stereo, WAV]");
  EXPECT_EQ(disc->child(1)->text(0).toStdString(),
            "Track 02 - Scratched  [16-bit 44.1 kHz stereo, WAV]");
  EXPECT_FALSE(disc->child(0)->toolTip(0).contains("unreadable"));
  EXPECT_TRUE(disc->child(1)->toolTip(0).contains("5 unreadable sectors"))
      << disc->child(1)->toolTip(0).toStdString();

  // Burning asks first; No leaves the disc unwritten and closes the page.
  frame.driveSelector()->setCurrentIndex(1);
  controls::FindControl<QPushButton>(frame.dialogBar(), app::ID_BURN)->click();
  ASSERT_TRUE(frame_fixture::WaitFor(
      [&] { return boxes.Texts().size() == 2 && frame.burnPage() == nullptr; }, 20000));
  EXPECT_EQ(boxes.Texts()[1], burn::kDamagedTracksQuestion);
  frame.close();
}

}  // namespace
