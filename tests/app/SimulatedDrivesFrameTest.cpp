// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program on simulated optical drives (merivox-simdrive), offscreen: Grab from a
// simulated CD and Burn onto a simulated blank DVD-R through the real frame; two CD rips and a
// high-resolution FLAC album on one disc that plays back exactly; and the CD player on a
// simulated drive: its tray button, and playing from a slow drive without the window waiting
// for it.
//
// Each test runs itself again under merivox-simdrive (the drives must be there when the
// process starts): the first run writes the fixtures and checks what the second left behind.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/CMainFrame.h"
#include "app/Commands.h"
#include "burn/BurnThread.h"
#include "burn/ui/CBurnDVDA.h"
#include "controls/ControlLookup.h"
#include "dvda/WavFixture.h"
#include "pages/CompilationPage.h"
#include "platform/Mci.h"
#include "rip/ui/CGrabAudio.h"
#include "simdrive/SimRun.h"
#include "support/CueImage.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/VlcDecode.h"
#include "tests/app/FrameFixture.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDirVariable = "MERIVOX_SIMULATED_TEST_DIR";

// The test's directory: made by the first run, handed to the run under the simulated drives.
fs::path TestDir() {
  if (const char* d = std::getenv(kDirVariable)) return d;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::temp_directory_path() /
                 ("sim-frame-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

bool UnderSimulatedDrives() { return std::getenv("MERIVOX_SIMDRIVE_DIR") != nullptr; }

// Runs the current test again under merivox-simdrive with the drives; its exit status.
int RunUnderSimulatedDrives(const fs::path& dir, const std::vector<std::string>& drives,
                            std::string* output) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return -1;
  ::setenv(kDirVariable, dir.c_str(), 1);
  std::vector<std::string> command{simdrive_test::BinDir() + "/merivox-simdrive"};
  for (const auto& d : drives) command.insert(command.end(), {"--drive", d});
  command.insert(command.end(),
                 {"--log", (dir / "log").string(), "--", self,
                  "--gtest_filter=" + std::string(info->test_suite_name()) + "." + info->name()});
  const auto run = testing_support::RunProgram(dir, command);
  ::unsetenv(kDirVariable);
  *output = run.all();
  return run.status;
}

std::map<std::string, std::vector<uint8_t>> Tree(const fs::path& dir) {
  std::map<std::string, std::vector<uint8_t>> files;
  if (!fs::is_directory(dir)) return files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[fs::relative(e.path(), dir).string()] = {std::istreambuf_iterator<char>(in),
                                                   std::istreambuf_iterator<char>()};
  }
  return files;
}

int DriveStatus(const char* node) {
  const int fd = ::open(node, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  const int status = ::ioctl(fd, CDROM_DRIVE_STATUS, CDSL_CURRENT);
  ::close(fd);
  return status;
}

// The frame on the machine's drives: the simulated ones, found in sysfs.
struct Frame {
  Frame() : frame(kit::StartOptions{}) {
    EXPECT_TRUE(frame.LoadFrame());
    frame.resize(800, 600);
    frame.show();
  }
  rip::CGrabAudio* OpenGrabPage() {
    frame.compilationPage()->findChild<QPushButton*>("ctl1014")->click();
    if (!frame_fixture::WaitFor([&] { return frame.grabPage() != nullptr; }, 20000)) return nullptr;
    return qobject_cast<rip::CGrabAudio*>(frame.grabPage());
  }
  app::CMainFrame frame;
};

const std::vector<cue_image::Track> kDisc = {{75}, {150}, {100}};

TEST(FrameOnSimulatedDrives, GrabFromACdAndBurnOntoABlankDvdR) {
  const fs::path dir = TestDir();
  if (!UnderSimulatedDrives()) {
    const fs::path cue = cue_image::Write(dir, "disc", kDisc);
    std::string output;
    ASSERT_EQ(
        RunUnderSimulatedDrives(
            dir, {"audio-cd:" + cue.string(), "blank:dvd-r:" + (dir / "dvd-r").string()}, &output),
        0)
        << output;
    const std::string end = simdrive_test::EndState(simdrive_test::ReadText(dir / "log"), 1);
    EXPECT_EQ(end.substr(0, 48), "tray=open disc=present locked=no status=complete") << end;
    // The DVD-R holds what merivox-cli author makes of the ripped tracks.
    std::vector<std::string> args = {"author", "--output", (dir / "set").string(), "--group"};
    for (int t = 1; t <= 3; ++t)
      args.push_back((dir / ("t" + std::to_string(t) + ".wav")).string());
    auto author = simdrive_test::Simulated(dir, {}, "merivox-cli", args);
    ASSERT_EQ(author.status, 0) << author.err;
    const auto extract = testing_support::RunProgram(
        dir, {"7zz", "x", "-tudf", "-y", "-o" + (dir / "x").string(), (dir / "dvd-r").string()});
    ASSERT_EQ(extract.status, 0) << extract.all();
    EXPECT_EQ(Tree(dir / "x").size(), 6u);
    EXPECT_TRUE(Tree(dir / "x") == Tree(dir / "set"));
    fs::remove_all(dir);
    return;
  }
  ScriptedMessageBoxes boxes;
  Frame f;
  QComboBox* selector = f.frame.driveSelector();
  ASSERT_GE(selector->count(), 2);
  ASSERT_TRUE(selector->itemText(0).startsWith("/dev/sr0")) << selector->itemText(0).toStdString();
  selector->setCurrentIndex(0);
  auto* page = f.OpenGrabPage();
  ASSERT_TRUE(page);
  ASSERT_EQ(page->tracks().size(), 3u);
  page->findChild<QPushButton*>("ctl1023")->click();  // GO
  ASSERT_TRUE(frame_fixture::WaitFor([&] { return f.frame.grabPage() == nullptr; }, 60000));
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
  auto group = f.frame.GetCompilation().tracks(0);
  ASSERT_EQ(group.size(), 3u);
  uint32_t first = 0;
  for (size_t t = 0; t < kDisc.size(); ++t) {
    std::ifstream in(group[t].path, std::ios::binary);
    std::vector<uint8_t> wav{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(wav.size(), 44u + kDisc[t].sectors * cue_image::kSector_bytes) << t;
    for (uint32_t s = 0; s < kDisc[t].sectors; ++s) {
      const auto bytes = cue_image::SectorBytes(first + s);
      ASSERT_TRUE(
          std::equal(bytes.begin(), bytes.end(), wav.begin() + 44 + s * cue_image::kSector_bytes))
          << t << " " << s;
    }
    first += kDisc[t].sectors;
    fs::copy_file(group[t].path, dir / ("t" + std::to_string(t + 1) + ".wav"));
  }
  selector->setCurrentIndex(1);
  ASSERT_TRUE(selector->itemText(1).startsWith("/dev/sr1"));
  controls::FindControl<QPushButton>(f.frame.dialogBar(), app::ID_BURN)->click();
  ASSERT_TRUE(frame_fixture::WaitFor([&] { return f.frame.burnPage() != nullptr; }, 5000));
  ASSERT_TRUE(frame_fixture::WaitFor([&] { return f.frame.burnPage() == nullptr; }, 120000));
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
  EXPECT_EQ(DriveStatus("/dev/sr1"), CDS_TRAY_OPEN);  // a written disc comes out
  f.frame.close();
}

// The audio of a simulated CD's tracks as its image holds them (little-endian, as a WAV file).
std::vector<std::vector<uint8_t>> CdAudio(const std::vector<cue_image::Track>& disc) {
  std::vector<std::vector<uint8_t>> tracks;
  uint32_t sector = 0;
  for (const cue_image::Track& t : disc) {
    tracks.emplace_back();
    for (uint32_t s = 0; s < t.sectors; ++s, ++sector) {
      const auto bytes = cue_image::SectorBytes(sector);
      tracks.back().insert(tracks.back().end(), bytes.begin(), bytes.end());
    }
  }
  return tracks;
}

// Two CDs of 3 and 2.67 s, and an album of 1 + 2 s at 24-bit 96 kHz stereo.
const std::vector<std::vector<cue_image::Track>> kCds = {{{75}, {150}}, {{100}, {40}, {60}}};
constexpr uint32_t kAlbumFrame_bytes = 6, kAlbumRate = 96000;
const std::vector<uint8_t>& AlbumAudio() {
  static const std::vector<uint8_t> audio =
      dvda::test::PatternAudio(kAlbumFrame_bytes * kAlbumRate * 3, 11);
  return audio;
}

// The whole job in the desktop program: two CDs ripped from two simulated drives, a 24-bit
// 96 kHz FLAC album given by its CUE sheet as a third group, and a burn with verification onto
// a simulated blank DVD-R. The disc, read back through the drive and decoded by VLC, holds
// exactly what went in.
TEST(FrameOnSimulatedDrives, TwoCdRipsAndAHighResolutionFlacAlbumPlayBackExactly) {
  const fs::path dir = TestDir();
  if (!UnderSimulatedDrives()) {
    if (testing_support::RunProgram(dir, {"flac", "--version"}).status != 0) {
      fs::remove_all(dir);
      GTEST_SKIP() << "flac is not installed";
    }
    const fs::path a = cue_image::Write(dir, "a", kCds[0]);
    const fs::path b = cue_image::Write(dir, "b", kCds[1]);
    dvda::test::WriteWav(dir / "album.wav", AlbumAudio(), {2, kAlbumRate, 24});
    ASSERT_EQ(testing_support::RunProgram(
                  dir, {"flac", "-s", "-f", "-o", dir / "album.flac", dir / "album.wav"})
                  .status,
              0);
    fs::remove(dir / "album.wav");
    std::ofstream(dir / "album.cue") << "FILE \"album.flac\" WAVE\n  TRACK 01 AUDIO\n"
                                        "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
                                        "    INDEX 01 00:01:00\n";
    const fs::path medium = dir / "dvd-r";
    std::string output;
    ASSERT_EQ(RunUnderSimulatedDrives(dir,
                                      {"audio-cd:" + a.string(), "audio-cd:" + b.string(),
                                       "blank:dvd-r:" + medium.string()},
                                      &output),
              0)
        << output;

    // What went in, group by group: the CDs' tracks and the album's two tracks.
    std::vector<std::vector<std::vector<uint8_t>>> groups = {CdAudio(kCds[0]), CdAudio(kCds[1])};
    const auto& album = AlbumAudio();
    const long second = kAlbumFrame_bytes * kAlbumRate;
    groups.push_back(
        {{album.begin(), album.begin() + second}, {album.begin() + second, album.end()}});
    const int bits[] = {16, 16, 24};

    // Read back through the drive: every track of the CDs exactly, the album's tracks together
    // (above 90 kHz the tables leave a boundary between tracks open by up to two frames).
    const auto extract =
        simdrive_test::Simulated(dir, {"written:dvd-r:" + medium.string()}, "merivox-cli",
                                 {"extract", "--drive", "0", "--output", dir / "out"});
    ASSERT_EQ(extract.status, 0) << extract.out << extract.err;
    for (size_t g = 0; g < groups.size(); ++g) {
      std::vector<uint8_t> whole, extracted;
      for (size_t t = 0; t < groups[g].size(); ++t) {
        char name[48];
        std::snprintf(name, sizeof name, "%zu-%02zu.wav", g + 1, t + 1);
        const auto audio = testing_support::WavDataChunk(dvda::test::ReadBytes(dir / "out" / name));
        if (g < 2) {
          EXPECT_TRUE(audio == groups[g][t]) << name;
        }
        whole.insert(whole.end(), groups[g][t].begin(), groups[g][t].end());
        extracted.insert(extracted.end(), audio.begin(), audio.end());
      }
      EXPECT_TRUE(extracted == whole) << "group " << g + 1;
    }

    // VLC plays each title set as exactly its group's audio, completed to a whole sample group
    // (two frames) where the group's frame count is odd.
    if (!testing_support::VlcAvailable()) {
      fs::remove_all(dir);
      GTEST_SKIP() << "cvlc (and runuser, as root) not installed: the VLC half not run";
    }
    const auto x = testing_support::RunProgram(
        dir, {"7zz", "x", "-tudf", "-y", "-o" + (dir / "x").string(), medium.string()});
    ASSERT_EQ(x.status, 0) << x.all();
    fs::create_directory(dir / "vlc");
    for (const fs::path& p : {dir, dir / "vlc", dir / "x", dir / "x/AUDIO_TS"})
      fs::permissions(p, fs::perms::all, fs::perm_options::add);
    for (size_t g = 0; g < groups.size(); ++g) {
      std::vector<uint8_t> expected;
      for (const auto& t : groups[g]) expected.insert(expected.end(), t.begin(), t.end());
      const size_t frame = 2u * static_cast<size_t>(bits[g]) / 8;
      if (expected.size() / frame % 2 == 1) expected.resize(expected.size() + frame, 0);
      const fs::path aob = dir / "x/AUDIO_TS" / ("ATS_0" + std::to_string(g + 1) + "_1.AOB");
      fs::permissions(aob, fs::perms::all, fs::perm_options::add);
      std::string log;
      const auto decoded = testing_support::DecodeAobWithVlc(
          aob, dir / "vlc" / (std::to_string(g + 1) + ".wav"), bits[g], 2, &log);
      EXPECT_TRUE(decoded == expected) << "group " << g + 1 << ": VLC gave " << decoded.size()
                                       << " bytes, expected " << expected.size() << "\n"
                                       << log;
    }
    fs::remove_all(dir);
    return;
  }
  ScriptedMessageBoxes boxes;
  Frame f;
  QComboBox* selector = f.frame.driveSelector();
  ASSERT_EQ(selector->count(), 3);
  for (int cd = 0; cd < 2; ++cd) {
    SCOPED_TRACE(cd);
    selector->setCurrentIndex(cd);
    auto* page = f.OpenGrabPage();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->tracks().size(), kCds[cd].size());
    page->findChild<QPushButton*>("ctl1023")->click();  // GO
    ASSERT_TRUE(frame_fixture::WaitFor([&] { return f.frame.grabPage() == nullptr; }, 60000));
  }
  f.frame.AddAudioFiles({(TestDir() / "album.cue").string()}, std::nullopt);
  ASSERT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
  const compilation::Compilation& c = f.frame.GetCompilation();
  ASSERT_EQ(c.groupCount(), 3u);

  // Every track shows its format: the rips' from their WAV files, the album's from its FLAC.
  QTreeWidget* groups = f.frame.compilationPage()->groupTree();
  QTreeWidget* tracks = f.frame.compilationPage()->trackTree();
  auto shown = [&](int g) {
    groups->setCurrentItem(groups->topLevelItem(0)->child(g));
    std::vector<std::string> texts;
    for (int t = 0; t < tracks->topLevelItem(0)->childCount(); ++t)
      texts.push_back(tracks->topLevelItem(0)->child(t)->text(0).toStdString());
    return texts;
  };
  EXPECT_EQ(shown(1), (std::vector<std::string>{"Track 01  [16-bit 44.1 kHz stereo, WAV]",
                                                "Track 02  [16-bit 44.1 kHz stereo, WAV]",
                                                "Track 03  [16-bit 44.1 kHz stereo, WAV]"}));
  EXPECT_EQ(shown(2),
            (std::vector<std::string>{"Track 01  [24-bit 96 kHz stereo, FLAC]  album.flac #1",
                                      "Track 02  [24-bit 96 kHz stereo, FLAC]  album.flac #2"}));
  if (const char* shots = std::getenv("MERIVOX_SHOTS_DIR")) {
    frame_fixture::WaitFor([] { return false; }, 300);  // the tree's scroll bar laid out
    f.frame.grab().save(QString::fromLocal8Bit(shots) +
                        QStringLiteral("/compilation-rips-and-flac-album.png"));
  }

  QAction* verify = f.frame.action(app::ID_VERIFY_AFTER_BURNING);
  ASSERT_NE(verify, nullptr);
  const bool verifyBefore = verify->isChecked();
  if (!verifyBefore) verify->trigger();
  selector->setCurrentIndex(2);
  controls::FindControl<QPushButton>(f.frame.dialogBar(), app::ID_BURN)->click();
  ASSERT_TRUE(frame_fixture::WaitFor([&] { return f.frame.burnPage() != nullptr; }, 5000));
  ASSERT_TRUE(frame_fixture::WaitFor([&] { return f.frame.burnPage() == nullptr; }, 120000));
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
  // The playing time counts each group at its own rate: 3 + 2.67 + 3 s.
  EXPECT_EQ(f.frame.StatusText().toStdString(),
            "DVD-Audio disc written and verified: 3 groups, 7 tracks, 0:00:09 on /dev/sr2");
  if (verify->isChecked() != verifyBefore) verify->trigger();  // the setting is kept
  f.frame.close();
}

// A burn onto a drive whose tray is open, or that holds no disc, keeps its log rows and asks
// for what it waits for in a plain line on the page.
TEST(FrameOnSimulatedDrives, TheBurnPageAsksForTheTrayClosedOrForADisc) {
  const fs::path dir = TestDir();
  if (!UnderSimulatedDrives()) {
    std::string output;
    ASSERT_EQ(RunUnderSimulatedDrives(dir, {"open", "empty"}, &output), 0) << output;
    fs::remove_all(dir);
    return;
  }
  ScriptedMessageBoxes boxes;
  Frame f;
  ASSERT_TRUE(frame_fixture::AppendWavGroup(f.frame.GetCompilation(),
                                            f.frame.WorkingDirectoryPath(), 1, {176'400}));
  QCoreApplication::postEvent(&f.frame,
                              new QEvent(pages::PageMessageType(pages::WM_CLOSE_GRAB_PAGE)));
  QCoreApplication::sendPostedEvents(&f.frame);
  QComboBox* selector = f.frame.driveSelector();
  ASSERT_EQ(selector->count(), 2);
  const char* const prompts[] = {"Close the tray of /dev/sr0",
                                 "Insert a blank or erasable DVD into /dev/sr1"};
  for (int drive = 0; drive < 2; ++drive) {
    SCOPED_TRACE(drive);
    selector->setCurrentIndex(drive);
    controls::FindControl<QPushButton>(f.frame.dialogBar(), app::ID_BURN)->click();
    ASSERT_TRUE(frame_fixture::WaitFor([&] { return f.frame.burnPage() != nullptr; }, 5000));
    auto* page = qobject_cast<burn::CBurnDVDA*>(f.frame.burnPage());
    ASSERT_TRUE(page);
    // Two rounds of the wait: the log keeps its rows, the line says what to do.
    ASSERT_TRUE(
        frame_fixture::WaitFor([&] { return page->eventLog()->topLevelItemCount() > 3; }, 10000));
    EXPECT_EQ(page->eventLog()->topLevelItem(page->eventLog()->topLevelItemCount() - 1)->text(2),
              burn::kLogWaitMedia);
    EXPECT_TRUE(page->discPrompt()->isVisible());
    EXPECT_EQ(page->discPrompt()->text().toStdString(), prompts[drive]);
    EXPECT_GT(page->discPrompt()->width(), page->discPrompt()->sizeHint().width() - 1);
    if (const char* shots = std::getenv("MERIVOX_SHOTS_DIR"))
      f.frame.grab().save(QString::fromLocal8Bit(shots) +
                          QStringLiteral("/burn-page-waits-%1.png").arg(drive));
    boxes.Answer(platform::Answer::Yes);
    page->OnClose();
    ASSERT_TRUE(frame_fixture::WaitFor([&] { return f.frame.burnPage() == nullptr; }, 10000));
  }
  f.frame.close();
}

// What a sound card would do: pull the feed on the GUI thread at the pace of the audio.
class PullingOutput final : public platform::MciPcmOutput {
 public:
  explicit PullingOutput(std::shared_ptr<platform::MciPcmFeed> feed) : feed_(std::move(feed)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      std::vector<uint8_t> pcm(1764);  // 10 ms of CD audio
      const size_t n = feed_->Read(pcm.data(), pcm.size());
      pulled += n;
      if (std::any_of(pcm.begin(), pcm.begin() + static_cast<long>(n),
                      [](uint8_t b) { return b != 0; }))
        heard = true;
    });
    timer_.start(10);
  }
  static inline size_t pulled = 0;
  static inline bool heard = false;

 private:
  std::shared_ptr<platform::MciPcmFeed> feed_;
  QTimer timer_;
};

// How long each command of the slow drive below takes.
constexpr int kCommand_ms = 60;

TEST(PlayerOnSimulatedDrive, PlaysFromASlowDriveWithoutStallingTheWindowAndMovesTheTray) {
  const fs::path dir = TestDir();
  if (!UnderSimulatedDrives()) {
    // A first track long enough to play on while the extraction starts on the slow drive.
    const fs::path cue = cue_image::Write(dir, "disc", {{900}, {75}});
    std::string output;
    // Every command takes kCommand_ms, longer than the window may ever wait.
    EXPECT_EQ(RunUnderSimulatedDrives(
                  dir, {"audio-cd:" + cue.string() + ",fault=slow=" + std::to_string(kCommand_ms)},
                  &output),
              0)
        << output;
    fs::remove_all(dir);
    return;
  }
  ScriptedMessageBoxes boxes;
  platform::SetMciSoundOutputProbe([] { return true; });
  platform::SetMciPcmOutputFactory(
      [](std::shared_ptr<platform::MciPcmFeed> feed) -> std::unique_ptr<platform::MciPcmOutput> {
        return std::make_unique<PullingOutput>(std::move(feed));
      });
  Frame f;
  auto* page = f.OpenGrabPage();
  ASSERT_TRUE(page);
  ASSERT_EQ(page->tracks().size(), 2u);

  // How long the event loop did not come round while the drive was played from: the longest
  // wait, and how many waits were as long as one of the drive's commands. A window that read
  // the drive itself would wait that long at every command of the extraction; a busy machine
  // gives a stray long wait now and then, so one or two are not held against the player.
  QElapsedTimer clock;
  qint64 last = 0, longest = 0;
  int commandLongWaits = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longest = std::max(longest, now - last);
    if (now - last >= kCommand_ms) ++commandLongWaits;
    last = now;
  });
  page->findChild<QPushButton*>("ctl1024")->click();  // play
  clock.start();
  tick.start(5);
  // Until the drive's audio has come through (reading starts slowly on a slow drive: the
  // extraction asks it many things first), and a second at least.
  frame_fixture::WaitFor([&] { return clock.elapsed() > 2000 && PullingOutput::heard; }, 20000);
  tick.stop();
  ::testing::Test::RecordProperty("longest_stall_ms", static_cast<int>(longest));
  EXPECT_LE(commandLongWaits, 2) << "the window waited for the drive; longest wait " << longest
                                 << " ms";
  EXPECT_GT(PullingOutput::pulled, 0u);
  EXPECT_TRUE(PullingOutput::heard) << "the drive's audio reached the output";

  // The tray button: out with the disc, in again.
  QPushButton* door = page->findChild<QPushButton*>("ctl1025");
  ASSERT_TRUE(door);
  ASSERT_TRUE(door->isEnabled());
  door->click();
  EXPECT_TRUE(
      frame_fixture::WaitFor([] { return DriveStatus("/dev/sr0") == CDS_TRAY_OPEN; }, 5000));
  door->click();
  EXPECT_TRUE(frame_fixture::WaitFor([] { return DriveStatus("/dev/sr0") == CDS_DISC_OK; }, 5000));
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
  platform::SetMciPcmOutputFactory(nullptr);
  platform::SetMciSoundOutputProbe(nullptr);
  f.frame.close();
}

}  // namespace
