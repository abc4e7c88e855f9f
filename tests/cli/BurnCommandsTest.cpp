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
#include "support/CliRun.h"

namespace fs = std::filesystem;
using testing_support::RunCli;
using testing_support::RunProgram;
using Args = std::vector<std::string>;

namespace {

Args Join(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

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
std::string DriveOf(const fs::path& scratch, const fs::path& iso) {
  const auto drives = RunCli(scratch, {"--dvd-image", iso, "drives"});
  std::istringstream lines(drives.out);
  for (std::string line; std::getline(lines, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos &&
        line.compare(tab + 1, iso.string().size() + 2, iso.string() + "  ") == 0)
      return line.substr(0, tab);
  }
  ADD_FAILURE() << "no drive for " << iso << "\n" << drives.all();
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
    groups = {"--group", wavs[0], wavs[1], "--group", wavs[2]};
  }
  // merivox-cli with `args`, its output into the scratch folder.
  testing_support::CliResult Cli(const Args& args) { return RunCli(scratch.path(), args); }
  std::string DriveOf(const fs::path& iso) { return ::DriveOf(scratch.path(), iso); }
  // A burn onto the image drive of `iso` with `args` after --drive.
  Args Burn(const fs::path& iso, const Args& args) {
    return Join({"--dvd-image", iso, "burn", "--drive", DriveOf(iso)}, args);
  }
  dvda::test::ScratchDir scratch;
  std::vector<std::string> wavs;
  Args groups;
};

TEST_F(BurnCommands, ABurnOntoADvdImageDriveHoldsTheAuthoredFileSet) {
  const fs::path iso = scratch / "disc.iso";
  const auto burn = Cli(Burn(iso, groups));
  ASSERT_EQ(burn.status, 0) << burn.all();
  EXPECT_NE(burn.all().find("Burning..."), std::string::npos) << burn.all();
  for (const auto& wav : wavs) EXPECT_TRUE(fs::exists(wav)) << "the user's WAV files stay";

  const auto author = Cli(Join({"author", "--output", scratch / "set"}, groups));
  ASSERT_EQ(author.status, 0) << author.all();
  const auto extract =
      RunProgram(scratch.path(), {"7zz", "x", "-tudf", "-y", "-o" + scratch / "x", iso});
  ASSERT_EQ(extract.status, 0) << extract.all();
  const auto burnt = Tree(scratch / "x");
  EXPECT_EQ(burnt.size(), 9u);
  EXPECT_TRUE(burnt == Tree(scratch / "set"));
  EXPECT_TRUE(fs::is_directory(fs::path(scratch / "x") / "VIDEO_TS"));

  // The image command gives the same disc for the authored set (but for its time stamps).
  const auto image = Cli({"image", scratch / "set", scratch / "image.iso"});
  ASSERT_EQ(image.status, 0) << image.all();
  EXPECT_EQ(fs::file_size(scratch / "image.iso"), fs::file_size(iso));
  const auto info = RunProgram(scratch.path(), {"udfinfo", scratch / "image.iso"});
  EXPECT_EQ(info.status, 0) << info.all();
}

// --verify reads the written image back; extract then gives back the user's WAV files. The
// tracks hold whole sample frames, as rips do (a WAV of an odd length cannot come back exactly).
TEST_F(BurnCommands, BurnVerifyReadsTheWrittenImageBack) {
  for (size_t i = 0; i < wavs.size(); ++i)
    dvda::test::WriteWav(wavs[i],
                         dvda::test::PatternAudio(4 * (50000 + 7777 * i), static_cast<uint8_t>(i)));
  const fs::path iso = scratch / "disc.iso";
  const auto burn = Cli(Burn(iso, Join({"--verify"}, groups)));
  ASSERT_EQ(burn.status, 0) << burn.all();
  const std::string said = burn.all();
  const size_t burning = said.find("Burning...");
  const size_t verifying = said.find("Verifying the disc...");
  ASSERT_NE(verifying, std::string::npos) << said;
  EXPECT_LT(burning, verifying);
  EXPECT_NE(said.find("Disc verified: 3 tracks identical to the compilation"), std::string::npos)
      << said;
  EXPECT_NE(said.find("DVD-Audio disc written and verified on " + iso.string()), std::string::npos);

  const auto extract = Cli({"extract", iso, "--output", scratch / "back"});
  ASSERT_EQ(extract.status, 0) << extract.all();
  EXPECT_TRUE(kit::test::ReadFile(scratch / "back/1-01.wav") == kit::test::ReadFile(wavs[0]));
  EXPECT_TRUE(kit::test::ReadFile(scratch / "back/1-02.wav") == kit::test::ReadFile(wavs[1]));
  EXPECT_TRUE(kit::test::ReadFile(scratch / "back/2-01.wav") == kit::test::ReadFile(wavs[2]));
}

// The burn stores nothing but what it writes to the disc: 400 MB of WAV files burn with TMPDIR
// on a 32 MB tmpfs (mounted in a mount namespace of the test's own; where the machine allows no
// such namespace the test is skipped). The WAV files are sparse, so they cost no disk.
TEST_F(BurnCommands, FourHundredMegabytesBurnWithTheTemporaryDirectoryOnA32MbTmpfs) {
  const fs::path iso = scratch / "disc.iso";
  Args tracks{"--group"};
  for (int i = 0; i < 2; ++i) {
    const fs::path wav = scratch / ("big" + std::to_string(i) + ".wav");
    dvda::test::WriteSparseWav(wav, 200'000'000);
    tracks.push_back(wav);
  }
  const fs::path tmp = scratch / "tmpfs";
  fs::create_directory(tmp);
  const auto r =
      RunCli(scratch.path(), Burn(iso, tracks),
             {.environment = {{"TMPDIR", tmp}}, .wrapper = testing_support::OnTmpfs(tmp, "32m")});
  if (testing_support::NoTmpfs(r)) GTEST_SKIP() << "no tmpfs can be mounted here: " << r.all();
  ASSERT_EQ(r.status, 0) << r.all();
  EXPECT_GT(fs::file_size(iso), 400'000'000u);
  EXPECT_TRUE(fs::is_empty(tmp));  // outside the namespace: the mount point only
  fs::remove(iso);
}

TEST_F(BurnCommands, FailuresExitNonZero) {
  const fs::path iso = scratch / "disc.iso";
  struct Case {
    Args args;
    int exitCode;
    std::string says;
  };
  const fs::path notWav = scratch / "notes.wav";
  { std::ofstream(notWav) << "not a WAV file"; }
  Args tenGroups;
  for (int g = 0; g < 10; ++g) tenGroups = Join(tenGroups, {"--group", wavs[0]});
  for (const Case& c : std::vector<Case>{
           {Burn(iso, {"--group", scratch / "missing.wav"}), 1, "missing.wav"},
           // The plain lines are worded for the command line's user, who names the files.
           {Burn(iso, {"--group", notWav}), 1,
            "notes.wav: not an audio file that Merivox reads\nMerivox takes WAV, RF64/BW64, "
            "AIFF/AIFC and FLAC files, and CUE sheets that name one such file for a whole "
            "album."},
           {Burn(iso, tenGroups), 1,
            "The maximal amount of groups is already created.\nA DVD-Audio disc holds at most 9 "
            "groups: burn the "
            "other groups on a second disc."},
           {Join({"--dvd-image", iso, "burn", "--drive", "99"}, groups), 1, "no drive 99"},
           {Join({"burn"}, groups), 2, "--drive N is missing"},
           {{"image", scratch.path(), scratch / "out.iso"}, 1, "no DVD-Audio file set"},
           {{"image", "onlyone"}, 2, "usage"}}) {
    const auto r = Cli(c.args);
    std::string command;
    for (const auto& a : c.args) command += " " + a;
    EXPECT_EQ(r.status, c.exitCode) << command << "\n" << r.all();
    EXPECT_NE(r.all().find(c.says), std::string::npos) << command << "\n" << r.all();
  }
  EXPECT_FALSE(fs::exists(scratch / "out.iso"));
}

}  // namespace

namespace {

// The bytes of a FLAC file of these frames of 44.1 kHz 16-bit stereo noise, by the flac encoder;
// empty when it is not installed.
std::string NoiseFlac(const fs::path& dir, const std::string& name, size_t frames) {
  std::vector<uint8_t> audio(frames * 4);
  uint32_t x = 7;
  for (uint8_t& b : audio) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
  dvda::test::WriteWav(dir / (name + ".wav"), audio);
  const auto r =
      RunProgram(dir, {"flac", "-s", "-f", "-o", dir / (name + ".flac"), dir / (name + ".wav")});
  return r.status == 0 ? (dir / (name + ".flac")).string() : std::string();
}

}  // namespace

// An album as one FLAC file with its CUE sheet is burnt as its tracks and verified against the
// sheet; a FLAC file whose audio does not match its MD5 signature fails the burn and the authoring
// with a plain line, and neither leaves its output.
TEST_F(BurnCommands, FlacAlbumsAndDamagedFlacFiles) {
  const std::string album = NoiseFlac(scratch.path(), "album", 588 * 75 * 3);
  if (album.empty()) GTEST_SKIP() << "flac is not installed";
  std::ofstream(scratch / "album.cue")
      << "FILE \"album.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "  TRACK 02 AUDIO\n    INDEX 01 00:01:20\n";
  const fs::path iso = scratch / "disc.iso";
  const auto burn = Cli(Join(Burn(iso, {"--group", scratch / "album.cue"}), {"--verify"}));
  ASSERT_EQ(burn.status, 0) << burn.all();
  const auto verify = Cli({"verify", iso, "--group", scratch / "album.cue"});
  EXPECT_EQ(verify.status, 0) << verify.all();
  EXPECT_NE(verify.out.find("All 2 tracks identical"), std::string::npos) << verify.out;

  std::vector<uint8_t> bad = dvda::test::ReadBytes(album);
  bad[8 + 18 + 3] ^= 0x40;  // a byte of the MD5 signature in STREAMINFO
  dvda::test::WriteBytes(scratch / "bad.flac", bad);
  const fs::path second = scratch / "second.iso";
  const std::string says =
      scratch / "bad.flac" + ": its audio does not match the MD5 signature the file carries";
  const auto failed = Cli(Burn(second, {"--group", scratch / "bad.flac"}));
  EXPECT_EQ(failed.status, 1) << failed.all();
  EXPECT_NE(failed.all().find(says), std::string::npos) << failed.all();
  EXPECT_FALSE(fs::exists(second));
  const auto author = Cli({"author", "--output", scratch / "set", "--group", scratch / "bad.flac"});
  EXPECT_EQ(author.status, 1);
  EXPECT_NE(author.err.find(says + "\nThe file is damaged, so nothing was written"),
            std::string::npos)
      << author.err;
  EXPECT_FALSE(fs::exists(scratch / "set"));
}
