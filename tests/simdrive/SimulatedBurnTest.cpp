// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli burn onto simulated burners, through libburn and the Linux CD-ROM ioctls as on
// real drives: what lands in the medium's file reads back as the authored file set, each
// medium is treated as its kind asks (blanked, refused, waited for), and a failed or stopped
// burn leaves the drive unlocked.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "burn/BurnThread.h"
#include "dvda/WavFixture.h"
#include "simdrive/SimRun.h"
#include "support/FileSnapshot.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using simdrive_test::Count;
using simdrive_test::EndState;
using simdrive_test::Simulated;
using testing_support::RegularFiles;
using testing_support::TempDir;

class SimulatedBurnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 2; ++i) {
      wavs.push_back((dir.path() / ("t" + std::to_string(i) + ".wav")).string());
      dvda::test::WriteWav(wavs.back(),
                           dvda::test::PatternAudio(150000 + 40000 * i, static_cast<uint8_t>(i)));
    }
  }
  std::vector<std::string> BurnArgs() const {
    std::vector<std::string> args = {"burn", "--drive", "0", "--group"};
    args.insert(args.end(), wavs.begin(), wavs.end());
    return args;
  }
  // The file set `author` writes for the WAV files.
  std::map<std::string, std::vector<uint8_t>> Authored() {
    std::vector<std::string> args = {"author", "--output", (dir.path() / "set").string(),
                                     "--group"};
    args.insert(args.end(), wavs.begin(), wavs.end());
    auto r = Simulated(dir.path(), {}, "merivox-cli", args);
    EXPECT_EQ(r.status, 0) << r.err;
    return RegularFiles(dir.path() / "set");
  }
  // What 7-Zip extracts from the UDF view of a medium's file.
  std::map<std::string, std::vector<uint8_t>> Extracted(const fs::path& medium) {
    const fs::path x = dir.path() / "x";
    fs::remove_all(x);
    const auto r = testing_support::RunProgram(
        dir.path(), {"7zz", "x", "-tudf", "-y", "-o" + x.string(), medium});
    EXPECT_EQ(r.status, 0) << r.all();
    return RegularFiles(x);
  }

  TempDir dir;
  std::vector<std::string> wavs;
};

TEST_F(SimulatedBurnTest, EachWritableDvdHoldsTheAuthoredFileSetAndIsEjected) {
  const auto authored = Authored();
  ASSERT_EQ(authored.size(), 6u);
  struct Case {
    const char* drive;
    bool blanked;         // erased before writing
    const char* profile;  // after the burn
    const char* status;
  };
  const Case cases[] = {
      {"blank:dvd-r", false, "0x0011", "complete"},
      {"blank:dvd+r", false, "0x001b", "complete"},
      {"blank:dvd-rw", false, "0x0014", "complete"},
      {"written:dvd-rw", true, "0x0014", "complete"},  // holds data: blanked first
      {"blank:dvd-rw-ro", false, "0x0013", "formatted"},
      {"blank:dvd+rw", false, "0x001a", "formatted"},    // formatted, then written
      {"written:dvd+rw", false, "0x001a", "formatted"},  // overwritten in place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drive);
    const fs::path medium = dir.path() / "medium";
    fs::remove(medium);
    if (std::string(c.drive).rfind("written:", 0) == 0)
      dvda::test::WriteBytes(medium.string(), std::vector<uint8_t>(1 << 20, 0xEE));
    auto r = Simulated(dir.path(), {std::string(c.drive) + ":" + medium.string()}, "merivox-cli",
                       BurnArgs());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Count(r.log, "a1") > 0, c.blanked);
    EXPECT_EQ(EndState(r.log).substr(0, 34), "tray=open disc=present locked=no s")
        << EndState(r.log);
    EXPECT_NE(EndState(r.log).find(std::string("status=") + c.status), std::string::npos)
        << EndState(r.log);
    EXPECT_NE(EndState(r.log).find(std::string("profile=") + c.profile), std::string::npos)
        << EndState(r.log);
    EXPECT_TRUE(Extracted(medium) == authored);
  }
  // libudfread reads the disc back through the drive: the same audio as the WAV files.
  const fs::path medium = dir.path() / "medium";
  std::vector<std::string> verify = {"verify", "--drive", "0", "--group"};
  verify.insert(verify.end(), wavs.begin(), wavs.end());
  auto r = Simulated(dir.path(), {"written:dvd+rw:" + medium.string()}, "merivox-cli", verify);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.log.find(" read 28 "), std::string::npos);
}

TEST_F(SimulatedBurnTest, MediaItCannotWriteAreRefusedUnlockedAndKeptIn) {
  struct Case {
    const char* drive;
    const char* error;
  };
  const Case cases[] = {
      {"written:dvd-r", burn::kErrorNotErasable},  // finalized
      {"written:dvd+r", burn::kErrorNotErasable}, {"written:dvd-rom", burn::kErrorDiscType},
      {"written:cd-rom", burn::kErrorDiscType},   {"blank:cd-r", burn::kErrorDiscType},
      {"blank:dvd-r-dl", burn::kErrorDiscType},  // DVD-R DL is not among the accepted types
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drive);
    const fs::path medium = dir.path() / "medium";
    fs::remove(medium);
    auto r = Simulated(dir.path(), {std::string(c.drive) + ":" + medium.string()}, "merivox-cli",
                       BurnArgs());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(Count(r.log, "2a"), 0);
    EXPECT_EQ(Count(r.log, "a1"), 0);
    EXPECT_EQ(EndState(r.log).substr(0, 33), "tray=closed disc=present locked=n")
        << EndState(r.log);
  }
}

TEST_F(SimulatedBurnTest, ADiscInsertedOrATrayClosedLaterIsWaitedForAndWritten) {
  const auto authored = Authored();
  for (const std::string fault : {",fault=insert-after=1500", ",fault=close-tray-after=1500"}) {
    SCOPED_TRACE(fault);
    const fs::path medium = dir.path() / "medium";
    fs::remove(medium);
    auto r = Simulated(dir.path(), {"blank:dvd-r:" + medium.string() + fault}, "merivox-cli",
                       BurnArgs());
    EXPECT_EQ(r.status, 0) << r.err;
    // One waiting line a second while there is no disc to write, then the burn.
    const std::string lines = r.out + r.err;
    const auto waiting = lines.find(burn::kLogWaitMedia);
    ASSERT_NE(waiting, std::string::npos) << lines;
    EXPECT_NE(lines.find(burn::kLogWaitMedia, waiting + 1), std::string::npos) << lines;
    EXPECT_NE(EndState(r.log).find("tray=open"), std::string::npos) << EndState(r.log);
    EXPECT_TRUE(Extracted(medium) == authored);
  }
}

TEST_F(SimulatedBurnTest, AWriteErrorFailsTheBurnAndLeavesTheDiscInUnlocked) {
  const fs::path medium = dir.path() / "medium";
  auto r = Simulated(dir.path(), {"blank:dvd-r:" + medium.string() + ",fault=write-error@100"},
                     "merivox-cli", BurnArgs());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(burn::kErrorWrite), std::string::npos) << r.err;
  EXPECT_NE(r.log.find("CHECK 3/0C/00"), std::string::npos);
  // The drive's sense data reaches the message: it names the write error, not a guess.
  EXPECT_NE(r.err.find("\nThe drive /dev/sr0 could not write a sector of the disc (write error)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(EndState(r.log).substr(0, 33), "tray=closed disc=present locked=n") << EndState(r.log);
}

TEST_F(SimulatedBurnTest, AStopWhileADvdRIsWrittenEndsCleanly) {
  const fs::path medium = dir.path() / "medium", log = dir.path() / "log";
  // Slow commands keep the writing going long enough to be stopped in the middle of it.
  std::vector<std::string> args = {simdrive_test::BinDir() + "/merivox-simdrive",
                                   "--drive",
                                   "blank:dvd-r:" + medium.string() + ",fault=slow=20",
                                   "--log",
                                   log.string(),
                                   "--",
                                   testing_support::CliPath()};
  for (const auto& a : BurnArgs()) args.push_back(a);
  const pid_t pid = testing_support::StartProgram(dir.path(), args);
  ASSERT_GT(pid, 0);
  // Stop it once the first sectors are written.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Count(simdrive_test::ReadText(log), "2a") < 2 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  const std::string text = simdrive_test::ReadText(log);
  EXPECT_GE(Count(text, "2a"), 2);
  // The writing stopped short of the image, and the disc stays in, unlocked.
  std::vector<std::string> image = {"author", "--output", (dir.path() / "set").string(), "--group"};
  image.insert(image.end(), wavs.begin(), wavs.end());
  ASSERT_EQ(Simulated(dir.path(), {}, "merivox-cli", image).status, 0);
  ASSERT_EQ(Simulated(dir.path(), {}, "merivox-cli",
                      {"image", (dir.path() / "set").string(), (dir.path() / "full.iso").string()})
                .status,
            0);
  const auto image_sectors = fs::file_size(dir.path() / "full.iso") / 2048;
  const std::string end = EndState(text);
  const auto at = end.find("recorded=");
  ASSERT_NE(at, std::string::npos) << end;
  EXPECT_LT(std::stoul(end.substr(at + 9)), image_sectors) << end;
  EXPECT_EQ(EndState(text).substr(0, 33), "tray=closed disc=present locked=n") << EndState(text);
}

// A track rewritten in place while it is burnt, its size kept (as dd conv=notrunc does it), in
// bytes the burn has read already: the burn fails naming it, though every byte it read was as
// long as the header said.
TEST_F(SimulatedBurnTest, ATrackRewrittenInPlaceDuringTheBurnFailsIt) {
  const fs::path medium = dir.path() / "medium", log = dir.path() / "log";
  const std::string wav = (dir.path() / "long.wav").string();
  dvda::test::WriteSparseWav(wav, 8'000'000);
  const pid_t pid = testing_support::StartProgram(
      dir.path(), {simdrive_test::BinDir() + "/merivox-simdrive", "--drive",
                   "blank:dvd-r:" + medium.string() + ",fault=slow=5", "--log", log.string(), "--",
                   testing_support::CliPath(), "burn", "--drive", "0", "--group", wav});
  ASSERT_GT(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (Count(simdrive_test::ReadText(log), "2a") < 2 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  {
    const int fd = ::open(wav.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "edit", 4, 44 + 1000), 4);
    ::close(fd);
  }
  const testing_support::CliResult r = testing_support::FinishProgram(dir.path(), pid);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.err.find(wav + " changed while it was burnt"), std::string::npos) << r.err;
  EXPECT_EQ(fs::file_size(wav), 44u + 8'000'000);
}

}  // namespace

// A 24-bit 96 kHz album as one FLAC file with its CUE sheet and a group of two CD rips go onto one
// DVD-R in a simulated drive, and the disc read back through the drive is every track's audio.
TEST_F(SimulatedBurnTest, AHighResolutionFlacAlbumAndCdRipsGoOntoOneDisc) {
  if (testing_support::RunProgram(dir.path(), {"flac", "--version"}).status != 0)
    GTEST_SKIP() << "flac is not installed";
  // 3 s of 24-bit stereo at 96 kHz, two tracks at 1 s (75 CD frames).
  dvda::test::WriteWav((dir.path() / "album.wav").string(),
                       dvda::test::PatternAudio(96000 * 6 * 3, 7), {2, 96000, 24});
  ASSERT_EQ(
      testing_support::RunProgram(dir.path(), {"flac", "-s", "-f", "-o", dir.path() / "album.flac",
                                               dir.path() / "album.wav"})
          .status,
      0);
  std::ofstream(dir.path() / "album.cue")
      << "FILE \"album.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n";
  const std::string cue = (dir.path() / "album.cue").string();
  std::vector<std::string> groups = {"--group", cue, "--group"};
  groups.insert(groups.end(), wavs.begin(), wavs.end());
  const fs::path medium = dir.path() / "medium";
  std::vector<std::string> burn = {"burn", "--drive", "0", "--verify"};
  burn.insert(burn.end(), groups.begin(), groups.end());
  auto r = Simulated(dir.path(), {"blank:dvd-r:" + medium.string()}, "merivox-cli", burn);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::string> verify = {"verify", "--drive", "0"};
  verify.insert(verify.end(), groups.begin(), groups.end());
  r = Simulated(dir.path(), {"written:dvd-r:" + medium.string()}, "merivox-cli", verify);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("All 4 tracks identical"), std::string::npos) << r.out;
}
