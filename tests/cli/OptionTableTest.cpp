// SPDX-License-Identifier: GPL-3.0-or-later
// Each command's options through the real merivox-cli: the spellings a user may type give the
// same result, and each wrong option or value is told in one line that names it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/WavHeader.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CliResult;
using testing_support::RunCli;

// Runs the real merivox-cli as a child program and judges it by exit status, standard output and
// standard error alone. A table of wrong command lines pins the exact first error line, a loop
// over the commands pins their help, and the last test takes one run as the reference and holds
// other spellings of it against that output. The fixture gives each test a temporary directory of
// its own; files that one run leaves there are the input of later runs in the same test, so the
// order of calls in the last test matters.
class OptionTableTest : public ::testing::Test {
 protected:
  // `args` leaves out the program's name. Each call is a new process, so an option such as -q has
  // no effect on the next call.
  CliResult Cli(const std::vector<std::string>& args) { return RunCli(dir.path(), args); }

  // A second of silence as a WAV file.
  std::string Wav(const std::string& name) {
    const fs::path path = dir.path() / name;
    // 44100 frames of 4 bytes (2 channels of 16 bits) make 176400 bytes, the figure the -v check
    // at the end of the last test expects. Change one and the other must follow.
    const std::vector<char> audio(44100 * 4, 0);
    // The header states the length of the audio, so the size must be settled first.
    const auto header = base::MakeWavHeader(static_cast<uint32_t>(audio.size()));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()),
              static_cast<std::streamsize>(header.size()));
    out.write(audio.data(), static_cast<std::streamsize>(audio.size()));
    // `out` is closed as the function returns, so the file is complete before a run reads it.
    return path.string();
  }

  testing_support::TempDir dir;
};

TEST_F(OptionTableTest, EachWrongOptionOrValueIsToldInALineOfItsOwn) {
  struct Case {
    std::vector<std::string> args;
    // Compared as a whole, so a change in the program's wording must be made here too.
    std::string line;  // the first line of standard error
  } cases[] = {
      {{"--bogus", "drives"}, "merivox-cli: unknown option --bogus"},
      {{"--cd-image"}, "merivox-cli: --cd-image needs a value (--cd-image FILE.cue)"},
      {{"drives", "--bogus"}, "merivox-cli drives: unknown option --bogus"},
      {{"drives", "extra"}, "merivox-cli drives: unexpected argument 'extra'"},
      {{"toc", "--drive", "x"},
       "merivox-cli toc: --drive: 'x' is not a drive number (see 'drives')"},
      {{"toc", "--drive=-1"},
       "merivox-cli toc: --drive: '-1' is not a drive number (see 'drives')"},
      {{"toc"}, "merivox-cli toc: --drive N is missing"},
      {{"rip", "--drive", "0", "--output"},
       "merivox-cli rip: --output needs a value (--output DIR)"},
      {{"rip", "--drive", "0", "--output", "d", "--tracks", "1,x"},
       "merivox-cli rip: --tracks: 'x' is not a track number (1 to 99) or range"},
      {{"author", "--output", "d", "a.wav", "--group"},
       "merivox-cli author: 'a.wav' comes before the first --group"},
      {{"author", "--output", "d", "--group"}, "merivox-cli author: group 1 has no tracks"},
      {{"author", "--group", "a.wav"}, "merivox-cli author: --output DIR is missing"},
      {{"burn", "--drive", "0", "--verify=yes", "--group", "a.wav"},
       "merivox-cli burn: --verify takes no value"},
      {{"burn", "--drive", "0"}, "merivox-cli burn: no --group given"},
      {{"inspect", "a", "b"}, "merivox-cli inspect: unexpected argument 'b'"},
      {{"inspect", "--drive", "0", "a"},
       "merivox-cli inspect: two sources given: --drive 0 and 'a'"},
      {{"inspect"},
       "merivox-cli inspect: SOURCE is missing (a directory, a disc image or --drive N)"},
      {{"extract", "src", "--output", "d", "--group", "10"},
       "merivox-cli extract: --group: '10' is not a group number (1 to 9)"},
      {{"verify", "src"}, "merivox-cli verify: no --group given"},
      {{"image", "onlyone"}, "merivox-cli image: DIR and OUT.iso are needed"},
      {{"demo-cd", "-x"}, "merivox-cli demo-cd: unknown option -x"},
  };
  // The first argument decides which help is expected: a case that begins with an option, as
  // `--cd-image`, has no command yet and gets the global help, while `demo-cd -x` gets a usage
  // text.
  for (const Case& c : cases) {
    const CliResult r = Cli(c.args);
    // Status 2 means a wrong command line; the tests of the other commands expect 1 when the work
    // itself fails.
    EXPECT_EQ(r.status, 2) << c.line << "\n" << r.err;
    // Without a line end `find` gives npos and `substr` takes the whole text, so a message that
    // lacks its newline still compares.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.line);
    // After the line, where to look: the command's usage or the global help.
    EXPECT_NE(r.err.find(c.args[0][0] == '-' ? "merivox-cli --help" : "usage: merivox-cli "),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  // Several cases give `d` as the output directory. One check after the loop covers them all: a
  // refused command line must not have created it.
  EXPECT_FALSE(fs::exists(dir.path() / "d"));
}

TEST_F(OptionTableTest, HelpAndVersionAnswerForEveryCommand) {
  const CliResult version = Cli({"--version"});
  EXPECT_EQ(version.status, 0);
  // `rfind` with position 0 can match only at the start, so this is a "begins with" test that
  // leaves the rest of the version open.
  EXPECT_EQ(version.out.rfind("merivox-cli 1.", 0), 0u) << version.out;
  EXPECT_NE(version.out.find("GPL-3.0-or-later"), std::string::npos) << version.out;
  // The list is kept by hand: a new command is covered only once it is added here.
  for (const char* command : {"author", "burn", "demo-cd", "drives", "extract", "image", "inspect",
                              "rip", "toc", "verify"}) {
    for (const char* help : {"--help", "-h"}) {
      // --help wins over a wrong option beside it.
      const CliResult r = Cli({command, "--bogus", help});
      // The same `--bogus` without a help option ends with status 2 in the test above.
      EXPECT_EQ(r.status, 0) << command << "\n" << r.err;
      EXPECT_EQ(r.out.rfind(std::string("usage: merivox-cli ") + command, 0), 0u) << r.out;
      for (const char* common : {"-q, --quiet", "-v, --verbose", "-h, --help"})
        EXPECT_NE(r.out.find(common), std::string::npos) << command << ": " << common;
    }
  }
}

TEST_F(OptionTableTest, SpellingsOfOneLineGiveOneResult) {
  // Writes the demo.cue that the later runs open as a CD image, hence the ASSERT: without it they
  // would all fail for the wrong reason.
  const CliResult demo = Cli({"demo-cd", (dir.path() / "demo").string()});
  ASSERT_EQ(demo.status, 0) << demo.err;
  const std::string cue = (dir.path() / "demo" / "demo.cue").string();
  const CliResult drives = Cli({"--cd-image", cue, "drives"});
  ASSERT_EQ(drives.status, 0) << drives.err;
  EXPECT_EQ(Cli({"--cd-image=" + cue, "drives"}).out, drives.out);
  // `--` before the command ends the global options only. If the -v after `drives` were taken for
  // a plain argument, the run would fail like `drives extra` and print no list.
  EXPECT_EQ(Cli({"-q", "--cd-image", cue, "--", "drives", "-v"}).out, drives.out);
  // The CD image drive is the last of the list.
  const std::string drive =
      std::to_string(std::count(drives.out.begin(), drives.out.end(), '\n') - 1);
  // The drive number comes from the list's line count, since real drives on the machine may come
  // before the image: three lines give `--drive 2`.
  const CliResult toc = Cli({"--cd-image", cue, "toc", "--drive", drive});
  ASSERT_EQ(toc.status, 0) << toc.err;
  // Shows that the reference holds a real table, so the comparisons below cannot pass on empty
  // outputs.
  EXPECT_NE(toc.out.find("N\tStart"), std::string::npos);
  for (const std::vector<std::string>& spelling :
       {std::vector<std::string>{"--cd-image", cue, "toc", "--drive=" + drive},
        {"--cd-image", cue, "toc", "-q", "--drive", drive},
        {"--cd-image", cue, "toc", "--drive", drive, "--verbose"}}) {
    const CliResult r = Cli(spelling);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, toc.out);
  }

  // A track whose name starts with '-' after "--"; -q leaves only what the command must say.
  const std::string a = Wav("a.wav"), dash = Wav("-x.wav");
  const fs::path out = dir.path() / "set";
  const CliResult quiet =
      Cli({"author", "-q", "--output=" + out.string(), "--group", a, "--", dash});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  // Silence alone could also mean that nothing was done; the file shows that the quiet run wrote
  // the set.
  EXPECT_TRUE(fs::exists(out / "AUDIO_TS" / "ATS_01_1.AOB"));
  // Joining the two streams checks in one step that both are empty.
  EXPECT_EQ(quiet.out + quiet.err, "");
  // Writes into the directory the quiet run has filled, so authoring over an existing set must
  // succeed. Here `--` stands right after `--group`, and the file behind it still counts as that
  // group's track.
  const CliResult told = Cli({"author", "--output", out.string(), "--group", "--", dash});
  EXPECT_EQ(told.status, 0) << told.err;
  EXPECT_NE(told.out.find("DVD-Audio file set written to"), std::string::npos);
  // The per-track line must be absent at normal verbosity, the counterpart of the -v check below.
  EXPECT_EQ(told.err.find("merivox-cli: group 1 track 1:"), std::string::npos) << told.err;
  // -v adds the engine's view of each track.
  const CliResult verbose = Cli({"author", "-v", "--output", out.string(), "--group", a});
  EXPECT_EQ(verbose.status, 0) << verbose.err;
  EXPECT_NE(verbose.err.find("merivox-cli: group 1 track 1: " + a +
                             " (WAV, 44100 Hz, 16-bit, 2 "
                             "channels, 176400 bytes of audio)"),
            std::string::npos)
      << verbose.err;
}

}  // namespace
