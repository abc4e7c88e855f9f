// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli author, run as the user runs it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dvda/WavFixture.h"
#include "support/CliRun.h"

namespace {

namespace fs = std::filesystem;
using dvda::test::ScratchDir;

using Outcome = testing_support::CliResult;

// Runs the author command on small WAV files in a scratch folder and checks its exit status, its
// two output streams and what it leaves on disk. A test writes its inputs first, then hands their
// paths to this helper, which puts the command word in front of the options and returns status,
// out and err together. Status 2 stands for a command line that is wrong in itself, status 1 for
// tracks or counts that cannot go on a disc. The refusal tests also check that the output folder
// does not exist, so they must not create it themselves.
Outcome RunAuthor(const ScratchDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "author");
  return testing_support::RunCli(dir.path(), args);
}

// Writes 8000 bytes of patterned audio and returns the path, so a call can stand directly in an
// argument list. With the default spec the file is 16-bit 44.1 kHz stereo, as the refusal text for
// ok.wav below reports.
std::string Wav(const ScratchDir& dir, const std::string& name, dvda::test::WavSpec spec = {}) {
  dvda::test::WriteWav(dir / name, dvda::test::PatternAudio(8000), spec);
  return dir / name;
}

TEST(AuthorCommand, AuthorsGroupsIntoAFileSet) {
  ScratchDir dir;
  const Outcome o = RunAuthor(dir, {"--output", dir / "set/", "--group", Wav(dir, "a.wav"),
                                    Wav(dir, "b.wav"), "--group", Wav(dir, "c.wav")});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(dir / "set/AUDIO_TS"), std::string::npos) << o.out;
  // Three files of 8000 bytes make the 24.0 kB total, and the last track is the only one of group
  // 2, hence 1/1. Progress is looked for on stderr, the path of the result on stdout.
  EXPECT_NE(o.err.find("100 %  24.0 of 24.0 kB  authoring: group 2, track 1/1"), std::string::npos)
      << o.err;
  for (const char* name :
       {"ATS_01_1.AOB", "ATS_01_0.IFO", "ATS_01_0.BUP", "ATS_02_1.AOB", "ATS_02_0.IFO",
        "ATS_02_0.BUP", "AUDIO_TS.IFO", "AUDIO_TS.BUP", "AUDIO_PP.IFO"})
    EXPECT_TRUE(fs::exists(dir / "set/AUDIO_TS/" + name)) << name;
  // is_empty throws when the folder does not exist, so this line also requires that VIDEO_TS was
  // created.
  EXPECT_TRUE(fs::is_empty(dir / "set/VIDEO_TS"));
}

// Every refused file is named with its reason and the plain line under it, and nothing is
// written.
TEST(AuthorCommand, RefusedTracksWriteNothing) {
  ScratchDir dir;
  dvda::test::WriteBytes(dir / "notes.txt", std::vector<uint8_t>(64, 'n'));
  const std::string rate = Wav(dir, "48k.wav", {2, 48000, 16, 1});
  const std::string six = Wav(dir, "six.wav", {6, 44100, 16, 1});
  // The header announces 100,000 bytes of audio, but the resize leaves only 30,000 after the 44
  // header bytes.
  std::vector<uint8_t> lying = dvda::test::CanonicalHeader(100'000);
  lying.resize(44 + 30'000);
  dvda::test::WriteBytes(dir / "lying.wav", lying);
  // Group 1 opens with the 48 kHz file, which sets the group's format, so the 44.1 kHz ok.wav is
  // the one refused. The three files of group 2 each fail for a reason of their own, and a single
  // run has to report all four.
  const Outcome o = RunAuthor(dir, {"--output", dir / "set", "--group", rate, Wav(dir, "ok.wav"),
                                    "--group", dir / "notes.txt", six, dir / "lying.wav"});
  EXPECT_EQ(o.status, 1);
  for (const std::string& line :
       {dir / "ok.wav" + ": 16-bit 44.1 kHz stereo, but group 1 is 16-bit 48 kHz stereo (its "
                         "first track, 48k.wav)\nA group plays in one format: give this file a "
                         "--group of its own",
        dir / "notes.txt: not an audio file that Merivox reads\nMerivox takes WAV, RF64/BW64, "
              "AIFF/AIFC and FLAC files",
        six + ": more than two channels\nMerivox puts mono and stereo tracks on the disc",
        dir / "lying.wav: its header claims more audio than the file holds\nThe file was cut "
              "short"})
    EXPECT_NE(o.err.find(line), std::string::npos) << line << "\n" << o.err;
  EXPECT_FALSE(fs::exists(dir / "set"));

  std::vector<std::string> full = {"--output", dir / "set", "--group"};
  for (int i = 0; i < 100; ++i) full.push_back(dir / "ok.wav");
  const Outcome f = RunAuthor(dir, full);
  EXPECT_EQ(f.status, 1);
  EXPECT_NE(f.err.find("Not correct amount of tracks.\nA group holds 1 to 99 tracks but this one "
                       "has 100"),
            std::string::npos)
      << f.err;
  EXPECT_FALSE(fs::exists(dir / "set"));
}

TEST(AuthorCommand, MoreTracksThanADiscListsWriteNothing) {
  ScratchDir dir;
  const std::string tiny = Wav(dir, "tiny.wav");
  std::vector<std::string> args = {"--output", dir / "set"};
  for (int g = 0; g < 4; ++g) {
    args.push_back("--group");
    // 79 tracks keep each group below its own limit of 99, so only the total for the disc can
    // refuse: 4 * 79 = 316, two more than 314.
    for (int i = 0; i < 79; ++i) args.push_back(tiny);
  }
  const Outcome o = RunAuthor(dir, args);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("316 tracks"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("314"), std::string::npos) << o.err;
  EXPECT_FALSE(fs::exists(dir / "set"));
}

TEST(AuthorCommand, UsageErrors) {
  ScratchDir dir;
  const std::string a = Wav(dir, "a.wav");
  std::vector<std::string> ten = {"--output", dir / "set"};
  for (int g = 0; g < 10; ++g) {
    ten.push_back("--group");
    ten.push_back(a);
  }
  // The file a.wav is a good track, so the command line is the only thing wrong in each case. The
  // last case has ten groups, one more than a disc holds.
  const std::vector<std::vector<std::string>> cases = {
      {"--group", a},
      {"--output", dir / "set"},
      {"--output", dir / "set", "--group"},
      {"--output", dir / "set", "--group", a, "--group"},
      {"--output", dir / "set", a, "--group", a},
      {"--output", dir / "set", "--speed", "4", "--group", a},
      ten,
  };
  for (const auto& args : cases) {
    const Outcome o = RunAuthor(dir, args);
    EXPECT_EQ(o.status, 2) << o.err;
    EXPECT_NE(o.err.find("usage"), std::string::npos) << o.err;
  }
  EXPECT_FALSE(fs::exists(dir / "set"));
  const Outcome help = RunAuthor(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--group"), std::string::npos);
}

}  // namespace
