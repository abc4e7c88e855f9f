// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli author, image and burn with --video-zone, run as the user runs them: the
// DVD-Audio zone stays exactly what it is without the option, the image plays in VLC's DVD
// player from the first title on, a burn onto a blank DVD-R through merivox-simdrive holds both
// zones as author and image make them, and two zones too big for the disc are refused before
// it is touched.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dvda/WavFixture.h"
#include "dvdv/ZoneOracles.h"
#include "simdrive/SimRun.h"
#include "support/CliRun.h"
#include "support/FileSnapshot.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using dvdv::test::HaveProgram;
using testing_support::RegularFiles;
using testing_support::RunCli;
using testing_support::TempDir;
using Args = std::vector<std::string>;

class VideoZoneCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("dvdauthor")) GTEST_SKIP() << "dvdauthor is not installed";
    // Two groups of 48 kHz tracks: the video zone keeps their samples as they are.
    const double seconds[2][2] = {{1.2, 0.8}, {1.0, 0.0}};
    for (int g = 0; g < 2; ++g) {
      groups.emplace_back();
      for (int t = 0; t < 2 && seconds[g][t] > 0; ++t) {
        const std::string path =
            (dir.path() / ("g" + std::to_string(g) + "t" + std::to_string(t) + ".wav")).string();
        audio.push_back(dvdv::test::Sine(48000, 16, 2, seconds[g][t], 250.0 + 100 * t + 40 * g));
        dvda::test::WriteWav(path, audio.back(), {2, 48000, 16});
        groups.back().push_back(path);
      }
    }
  }
  Args Groups() const {
    Args a;
    for (const auto& g : groups) {
      a.push_back("--group");
      a.insert(a.end(), g.begin(), g.end());
    }
    return a;
  }
  testing_support::CliResult Author(const fs::path& out, const Args& options) {
    Args args{"author", "--output", out.string()};
    args.insert(args.end(), options.begin(), options.end());
    const Args g = Groups();
    args.insert(args.end(), g.begin(), g.end());
    return RunCli(dir.path(), args);
  }

  TempDir dir;
  std::vector<std::vector<std::string>> groups;
  std::vector<std::vector<uint8_t>> audio;  // every track in order
};

TEST_F(VideoZoneCommands, TheDvdAudioZoneIsTheSameWithAndWithoutTheVideoZone) {
  const fs::path plain = dir.path() / "plain", zoned = dir.path() / "zoned";
  ASSERT_EQ(Author(plain, {}).status, 0);
  const auto r = Author(zoned, {"--video-zone", "ac3", "--video-standard", "ntsc"});
  ASSERT_EQ(r.status, 0) << r.all();
  EXPECT_NE(r.out.find("DVD-Video zone (ac3, ntsc) written to"), std::string::npos) << r.out;
  const auto audioZone = RegularFiles(plain / "AUDIO_TS");
  ASSERT_FALSE(audioZone.empty());
  EXPECT_TRUE(RegularFiles(zoned / "AUDIO_TS") == audioZone);
  EXPECT_TRUE(fs::is_empty(plain / "VIDEO_TS"));
  const auto zone = RegularFiles(zoned / "VIDEO_TS");
  EXPECT_TRUE(zone.count("VIDEO_TS.IFO") && zone.count("VTS_01_1.VOB")) << zone.size();
  // Authored again without the option, the set loses the zone of the earlier one.
  ASSERT_EQ(Author(zoned, {}).status, 0);
  EXPECT_TRUE(fs::is_empty(zoned / "VIDEO_TS"));
  EXPECT_TRUE(RegularFiles(zoned / "AUDIO_TS") == audioZone);
}

// An album as one WAV file with its CUE sheet: each of the sheet's tracks is a chapter of the
// length the sheet gives it (within a video frame), its part of the file alone.
TEST_F(VideoZoneCommands, ACueSheetsTracksAreTheChapters) {
  if (!HaveProgram("lsdvd")) GTEST_SKIP() << "lsdvd is not installed";
  dvda::test::WriteWav((dir.path() / "album.wav").string(),
                       dvdv::test::Sine(44100, 16, 2, 3.0, 330), {2, 44100, 16});
  std::ofstream(dir.path() / "album.cue")
      << "TITLE \"An album\"\nFILE \"album.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"First\"\n"
         "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE \"Second\"\n    INDEX 01 00:01:20\n";
  const fs::path set = dir.path() / "album";
  const auto r = RunCli(dir.path(), {"author", "--output", set.string(), "--video-zone", "ac3",
                                     "--group", (dir.path() / "album.cue").string()});
  ASSERT_EQ(r.status, 0) << r.all();
  std::string listing;
  const auto titles = dvdv::test::ListWithLsdvd(dir.path(), set.string(), &listing);
  ASSERT_EQ(titles.size(), 1u) << listing;
  ASSERT_EQ(titles[0].chapter_seconds.size(), 2u) << listing;
  EXPECT_NEAR(titles[0].chapter_seconds[0], 1 + 20 / 75.0, 0.041) << listing;
  EXPECT_NEAR(titles[0].chapter_seconds[1], 3 - 1 - 20 / 75.0, 0.041) << listing;
}

TEST_F(VideoZoneCommands, WrongValuesAreUsageErrors) {
  for (const Args& wrong : {Args{"--video-zone", "mp3"}, Args{"--video-standard", "secam"}}) {
    const auto r = Author(dir.path() / "out", wrong);
    EXPECT_EQ(r.status, 2) << r.all();
    EXPECT_NE(r.err.find(wrong[0]), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.path() / "out"));
  }
}

// The image of a set with a zone: lsdvd lists its titles and chapters, and VLC plays it from the
// first-play program on, title after title, sample for sample, and a title it skips to.
TEST_F(VideoZoneCommands, TheImagePlaysInVlcTitleAfterTitleAndFromATitle) {
  if (!HaveProgram("lsdvd") || !HaveProgram("cvlc") || !HaveProgram("runuser"))
    GTEST_SKIP() << "lsdvd or VLC is not installed";
  const fs::path set = dir.path() / "set", iso = dir.path() / "disc.iso";
  ASSERT_EQ(Author(set, {"--video-zone", "lpcm"}).status, 0);
  const auto image = RunCli(dir.path(), {"image", set.string(), iso.string()});
  ASSERT_EQ(image.status, 0) << image.all();
  std::string listing;
  const auto titles = dvdv::test::ListWithLsdvd(dir.path(), iso.string(), &listing);
  ASSERT_EQ(titles.size(), 2u) << listing;
  EXPECT_EQ(titles[0].chapter_seconds.size(), 2u) << listing;
  EXPECT_EQ(titles[1].chapter_seconds.size(), 1u) << listing;

  dvdv::test::OpenToEveryone(dir.path());
  const std::string out = (dir.path() / "played.wav").string();
  const auto r = dvdv::test::PlayDvdWithVlc(dir.path(), iso.string(), out, 16, 2);
  const dvdv::test::WavData played = dvdv::test::ReadWav(out);
  std::vector<uint8_t> want;
  for (const auto& track : audio) want.insert(want.end(), track.begin(), track.end());
  EXPECT_EQ(played.audio.size(), want.size()) << r.all();
  EXPECT_TRUE(played.audio == want) << "VLC did not play the tracks as they are";
  // A title skip (dvd://ISO#2) plays the second group alone.
  const std::string skipped = (dir.path() / "skipped.wav").string();
  const auto k = dvdv::test::PlayDvdWithVlc(dir.path(), iso.string() + "#2", skipped, 16, 2);
  EXPECT_TRUE(dvdv::test::ReadWav(skipped).audio == audio.back()) << k.all();
}

// The one-pass burn onto a blank DVD-R through libburn and the simulated drive: the medium holds
// both zones exactly as author and image make them.
TEST_F(VideoZoneCommands, ABurnOntoABlankDvdRHoldsBothZonesAsAuthored) {
  if (!HaveProgram("7zz") || !HaveProgram("lsdvd")) GTEST_SKIP() << "7-Zip or lsdvd is missing";
  const fs::path set = dir.path() / "set", medium = dir.path() / "medium";
  ASSERT_EQ(Author(set, {"--video-zone", "ac3"}).status, 0);
  Args burn{"burn", "--drive", "0", "--video-zone", "ac3"};
  const Args g = Groups();
  burn.insert(burn.end(), g.begin(), g.end());
  const auto r =
      simdrive_test::Simulated(dir.path(), {"blank:dvd-r:" + medium.string()}, "merivox-cli", burn);
  ASSERT_EQ(r.status, 0) << r.all();
  EXPECT_NE(r.out.find("also playable on DVD-Video players"), std::string::npos) << r.out;
  const fs::path x = dir.path() / "x";
  const auto seven = testing_support::RunProgram(
      dir.path(), {"7zz", "x", "-tudf", "-y", "-o" + x.string(), medium.string()});
  ASSERT_EQ(seven.status, 0) << seven.all();
  EXPECT_TRUE(RegularFiles(x) == RegularFiles(set)) << "the disc differs from author's file set";
  std::string listing;
  const auto titles = dvdv::test::ListWithLsdvd(dir.path(), medium.string(), &listing);
  EXPECT_EQ(titles.size(), 2u) << listing;
}

// Two zones that do not fit a DVD-R are refused before the disc is touched (no write, no blank),
// with a plain line that says what the video zone takes and what makes it smaller. The tracks
// are sparse: 4 GB of audio that cost no disk space and are never read.
TEST_F(VideoZoneCommands, TwoZonesTooBigForTheDiscAreRefusedBeforeItIsTouched) {
  Args burn{"burn", "--drive", "0", "--video-zone", "lpcm", "--group"};
  for (int i = 0; i < 2; ++i) {
    const fs::path wav = dir.path() / ("big" + std::to_string(i) + ".wav");
    dvda::test::WriteSparseWav(wav.string(), 2'000'000'000);
    burn.push_back(wav.string());
  }
  const fs::path medium = dir.path() / "medium";
  const auto r =
      simdrive_test::Simulated(dir.path(), {"blank:dvd-r:" + medium.string()}, "merivox-cli", burn);
  EXPECT_EQ(r.status, 1) << r.all();
  EXPECT_NE(r.all().find("of it for the DVD-Video zone, but the DVD-R in "), std::string::npos)
      << r.all();
  EXPECT_NE(r.all().find("choose Dolby Digital (AC-3, smaller) for the DVD-Video zone"),
            std::string::npos)
      << r.all();
  EXPECT_EQ(simdrive_test::Count(r.log, "2a"), 0) << "the disc was written";
  EXPECT_EQ(simdrive_test::Count(r.log, "a1"), 0) << "the disc was blanked";
}

// merivox-cli loads the zone's encoder module from ../lib/merivox only to make a zone. A copy of
// the program in a folder of its own has none there: it refuses the zone before it writes
// anything, saying what is missing, and still authors and burns without one.
TEST_F(VideoZoneCommands, WithoutTheEncoderModuleAZoneIsRefusedAndThePlainDiscIsMade) {
  const fs::path bin = dir.path() / "bin";
  fs::create_directory(bin);
  fs::copy_file(testing_support::CliPath(), bin / "merivox-cli");
  const std::string module = (dir.path() / "lib/merivox/merivox-video-encoder.so").string();
  const fs::path set = dir.path() / "set", image = dir.path() / "disc.iso";
  const struct {
    Args command;
    fs::path output;  // what the command writes
  } cases[] = {{{"author", "--output", set.string()}, set / "AUDIO_TS"},
               {{"--dvd-image", image.string(), "burn", "--drive", "0"}, image}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command[0]);
    for (const bool zone : {true, false}) {
      Args run{(bin / "merivox-cli").string()};
      run.insert(run.end(), c.command.begin(), c.command.end());
      if (zone) run.insert(run.end(), {"--video-zone", "lpcm"});
      const Args g = Groups();
      run.insert(run.end(), g.begin(), g.end());
      const auto r = testing_support::RunProgram(dir.path(), run);
      if (zone) {
        EXPECT_EQ(r.status, 1) << r.all();
        EXPECT_NE(r.err.find("cannot load the DVD-Video encoder " + module), std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(c.output)) << "it was written";
      } else {
        EXPECT_EQ(r.status, 0) << r.all();
        EXPECT_TRUE(fs::exists(c.output));
      }
    }
  }
}

// Ctrl-C while the zone is made stops the burn before the disc is touched: no image, and the
// zone's temporary folder is gone. The tracks are sparse: ten minutes of silence that cost no
// disk space.
TEST_F(VideoZoneCommands, AStopWhileTheZoneIsMadeLeavesNothing) {
  Args burn{"--dvd-image", (dir.path() / "disc.iso").string(),
            "burn",        "--drive",
            "0",           "--video-zone",
            "lpcm",        "--group"};
  const fs::path wav = dir.path() / "long.wav";
  dvda::test::WriteSparseWav(wav.string(), 600ull * 176400);
  burn.push_back(wav.string());
  const fs::path tmp = dir.path() / "tmp";
  fs::create_directory(tmp);
  const fs::path scratch = dir.path() / "run";
  fs::create_directory(scratch);
  Args command{testing_support::CliPath()};
  command.insert(command.end(), burn.begin(), burn.end());
  const pid_t child =
      testing_support::StartProgram(scratch, command, {.environment = {{"TMPDIR", tmp.string()}}});
  ASSERT_GT(child, 0);
  // Stopped once the zone is being made (its folder exists).
  bool making = false;
  for (int i = 0; i < 2000 && !making; ++i) {
    for (const auto& e : fs::directory_iterator(tmp))
      making = making || e.path().filename().string().rfind("merivox-video-", 0) == 0;
    if (!making) ::usleep(5000);
  }
  ::kill(child, SIGINT);
  const auto r = testing_support::FinishProgram(scratch, child);
  ASSERT_TRUE(making) << r.all();
  EXPECT_NE(r.status, 0) << r.all();
  EXPECT_TRUE(fs::is_empty(tmp)) << "the zone's temporary folder was left behind";
  EXPECT_FALSE(fs::exists(dir.path() / "disc.iso")) << "the disc was written";
}

}  // namespace
