// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli burn and image, run as the user runs them: a compilation of two groups burnt onto
// a DVD image drive through libburn gives an image whose UDF view 7-Zip extracts to exactly the
// file set 'author' writes for the same WAV files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dvda/WavFixture.h"
#include "kit/UdfFixtures.h"

namespace fs = std::filesystem;
using kit::test::Quote;
using kit::test::RunCommand;

namespace {

std::string Cli() { return std::string(std::getenv("MERIVOX_BIN_DIR")) + "/merivox-cli"; }

// Every regular file below `dir`, by relative path, with its bytes.
std::map<std::string, std::vector<uint8_t>> Tree(const fs::path& dir) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file())
      files[fs::relative(e.path(), dir).string()] = kit::test::ReadFile(e.path());
  }
  return files;
}

// The index `drives` gives the DVD image drive of `iso` (optical drives, if any, come first).
std::string DriveOf(const fs::path& iso) {
  const auto drives = RunCommand(Cli() + " --dvd-image " + Quote(iso) + " drives");
  std::istringstream lines(drives.output);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos &&
        line.compare(tab + 1, iso.string().size() + 2, iso.string() + "  ") == 0)
      return line.substr(0, tab);
  }
  ADD_FAILURE() << "no drive for " << iso << "\n" << drives.output;
  return "99";
}

class BurnCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      wavs.push_back(scratch / ("t" + std::to_string(i) + ".wav"));
      dvda::test::WriteWav(wavs.back(),
                           dvda::test::PatternAudio(200000 + 77777 * i, static_cast<uint8_t>(i)));
    }
    groups = " --group " + Quote(wavs[0]) + " " + Quote(wavs[1]) + " --group " + Quote(wavs[2]);
  }
  dvda::test::ScratchDir scratch;
  std::vector<std::string> wavs;
  std::string groups;
};

TEST_F(BurnCommands, ABurnOntoADvdImageDriveHoldsTheAuthoredFileSet) {
  const fs::path iso = scratch / "disc.iso";
  const auto burn =
      RunCommand(Cli() + " --dvd-image " + Quote(iso) + " burn --drive " + DriveOf(iso) + groups);
  ASSERT_EQ(burn.exitCode, 0) << burn.output;
  EXPECT_NE(burn.output.find("Burning..."), std::string::npos) << burn.output;
  for (const auto& wav : wavs) EXPECT_TRUE(fs::exists(wav)) << "the user's WAV files stay";

  const auto author = RunCommand(Cli() + " author --output " + Quote(scratch / "set") + groups);
  ASSERT_EQ(author.exitCode, 0) << author.output;
  const auto extract = RunCommand("7zz x -tudf -y -o" + Quote(scratch / "x") + " " + Quote(iso));
  ASSERT_EQ(extract.exitCode, 0) << extract.output;
  const auto burnt = Tree(scratch / "x");
  EXPECT_EQ(burnt.size(), 9u);
  EXPECT_TRUE(burnt == Tree(scratch / "set"));
  EXPECT_TRUE(fs::is_directory(fs::path(scratch / "x") / "VIDEO_TS"));

  // The image command gives the same disc for the authored set (but for its time stamps).
  const auto image =
      RunCommand(Cli() + " image " + Quote(scratch / "set") + " " + Quote(scratch / "image.iso"));
  ASSERT_EQ(image.exitCode, 0) << image.output;
  EXPECT_EQ(fs::file_size(scratch / "image.iso"), fs::file_size(iso));
  const auto info = RunCommand("udfinfo " + Quote(scratch / "image.iso"));
  EXPECT_EQ(info.exitCode, 0) << info.output;
}

// --verify reads the written image back; extract then gives back the user's WAV files. The
// tracks hold whole sample frames, as rips do (a WAV of an odd length cannot come back exactly).
TEST_F(BurnCommands, BurnVerifyReadsTheWrittenImageBack) {
  for (size_t i = 0; i < wavs.size(); ++i)
    dvda::test::WriteWav(wavs[i],
                         dvda::test::PatternAudio(4 * (50000 + 7777 * i), static_cast<uint8_t>(i)));
  const fs::path iso = scratch / "disc.iso";
  const auto burn = RunCommand(Cli() + " --dvd-image " + Quote(iso) + " burn --drive " +
                               DriveOf(iso) + " --verify" + groups);
  ASSERT_EQ(burn.exitCode, 0) << burn.output;
  const size_t burning = burn.output.find("Burning...");
  const size_t verifying = burn.output.find("Verifying the disc...");
  ASSERT_NE(verifying, std::string::npos) << burn.output;
  EXPECT_LT(burning, verifying);
  EXPECT_NE(burn.output.find("Disc verified: 3 tracks identical to the compilation"),
            std::string::npos)
      << burn.output;
  EXPECT_NE(burn.output.find("DVD-Audio disc written and verified on " + iso.string()),
            std::string::npos);

  const auto extract =
      RunCommand(Cli() + " extract " + Quote(iso) + " --output " + Quote(scratch / "back"));
  ASSERT_EQ(extract.exitCode, 0) << extract.output;
  EXPECT_TRUE(kit::test::ReadFile(scratch / "back/1-01.wav") == kit::test::ReadFile(wavs[0]));
  EXPECT_TRUE(kit::test::ReadFile(scratch / "back/1-02.wav") == kit::test::ReadFile(wavs[1]));
  EXPECT_TRUE(kit::test::ReadFile(scratch / "back/2-01.wav") == kit::test::ReadFile(wavs[2]));
}

// The burn stores nothing but what it writes to the disc: 400 MB of WAV files burn with TMPDIR
// on a 32 MB tmpfs (mounted in a mount namespace of the test's own; where the machine allows no
// such namespace the test is skipped). The WAV files are sparse, so they cost no disk.
TEST_F(BurnCommands, FourHundredMegabytesBurnWithTheTemporaryDirectoryOnA32MbTmpfs) {
  const fs::path iso = scratch / "disc.iso";
  std::string tracks;
  for (int i = 0; i < 2; ++i) {
    const fs::path wav = scratch / ("big" + std::to_string(i) + ".wav");
    dvda::test::WriteSparseWav(wav, 200'000'000);
    tracks += " " + Quote(wav);
  }
  const fs::path tmp = scratch / "tmpfs";
  fs::create_directory(tmp);
  const std::string burn = "TMPDIR=" + Quote(tmp) + " " + Cli() + " --dvd-image " + Quote(iso) +
                           " burn --drive " + DriveOf(iso) + " --group" + tracks;
  const std::string script =
      "mount -t tmpfs -o size=32m merivox-test " + Quote(tmp) + " || exit 77; " + burn;
  const auto r = RunCommand("unshare -rm sh -c " + Quote(script));
  if (r.exitCode == 77 || r.output.find("unshare:") != std::string::npos)
    GTEST_SKIP() << "no tmpfs can be mounted here: " << r.output;
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_GT(fs::file_size(iso), 400'000'000u);
  EXPECT_TRUE(fs::is_empty(tmp));  // outside the namespace: the mount point only
  fs::remove(iso);
}

TEST_F(BurnCommands, FailuresExitNonZero) {
  const fs::path iso = scratch / "disc.iso";
  struct Case {
    std::string command;
    int exitCode;
    std::string says;
  };
  const fs::path notWav = scratch / "notes.wav";
  { std::ofstream(notWav) << "not a WAV file"; }
  std::string tenGroups;
  for (int g = 0; g < 10; ++g) tenGroups += " --group " + Quote(wavs[0]);
  for (const Case& c : std::vector<Case>{
           {" --dvd-image " + Quote(iso) + " burn --drive " + DriveOf(iso) + " --group " +
                Quote(scratch / "missing.wav"),
            1, "missing.wav"},
           // The plain lines are worded for the command line's user, who names the files.
           {" --dvd-image " + Quote(iso) + " burn --drive " + DriveOf(iso) + " --group " +
                Quote(notWav),
            1,
            "the tracks must be 44.1 kHz 16-bit stereo WAV files; convert it to that format or "
            "leave it out."},
           {" --dvd-image " + Quote(iso) + " burn --drive " + DriveOf(iso) + tenGroups, 1,
            "The maximal amount of groups is already created.\nA DVD-Audio disc holds at most 9 "
            "groups: burn the "
            "other groups on a second disc."},
           {" --dvd-image " + Quote(iso) + " burn --drive 99" + groups, 1, "no drive 99"},
           {" burn" + groups, 2, "--drive N is missing"},
           {" image " + Quote(scratch.path()) + " " + Quote(scratch / "out.iso"), 1,
            "no DVD-Audio file set"},
           {" image onlyone", 2, "usage"}}) {
    const auto r = RunCommand(Cli() + c.command);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.command << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.command << "\n" << r.output;
  }
  EXPECT_FALSE(fs::exists(scratch / "out.iso"));
}

}  // namespace
