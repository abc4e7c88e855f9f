// SPDX-License-Identifier: GPL-3.0-or-later
// A run never destroys what the user did not ask it to: refused outputs, outputs that are inputs,
// two writers of one file, signals. Each case checks the exit status, the message, and that every
// file that was there before is byte for byte what it was.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/OutputFile.h"
#include "dvda/WavFixture.h"
#include "hardening/FaultSupport.h"
#include "support/FileSnapshot.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using hardening::Contains;
using hardening::RunCli;

namespace {

class OutputSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    dvda::test::WriteWav(In("song.wav"), dvda::test::PatternAudio(40000, 3));
    ASSERT_EQ(::symlink("song.wav", In("link.wav").c_str()), 0);
  }
  std::string In(const std::string& name) const { return (dir.path() / name).string(); }
  // Runs merivox-cli with its scratch output outside the folder under test.
  hardening::CliResult Run(const std::vector<std::string>& args) {
    return RunCli(scratch.path(), args);
  }
  int DriveOf(const std::string& iso) {
    return hardening::DriveIndex(Run({"--dvd-image", iso, "drives"}).out, iso);
  }

  // A file set in dir/set, as 'author' writes it.
  void AuthorSet() {
    const auto r = Run({"author", "--output", In("set"), "--group", In("song.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  testing_support::TempDir dir, scratch;
};

struct Refusal {
  std::vector<std::string> args;
  std::string says;
};

TEST_F(OutputSafety, ImageOutputsThatAreNotFilesOrAreTheInputsOrInUseAreRefused) {
  AuthorSet();
  ASSERT_EQ(::mkfifo(In("fifo").c_str(), 0600), 0);
  std::ofstream(In("busy.iso")) << "an image another run is writing";
  std::string error;
  const auto busy = base::OutputFile::Open(In("busy.iso"), &error);  // the other writer
  ASSERT_TRUE(busy) << error;
  const testing_support::FileSnapshot before(dir.path());
  const std::string ifo = In("set/AUDIO_TS/AUDIO_TS.IFO");
  for (const Refusal& c : std::vector<Refusal>{
           {{"image", In("set"), In("fifo")}, In("fifo") + " is a FIFO, not a regular file"},
           {{"image", In("set"), In("set")}, In("set") + " is a directory, not a regular file"},
           {{"image", In("set"), "/dev/null"}, "/dev/null is a device, not a regular file"},
           {{"image", In("set"), ifo}, ifo + " is one of the files the image is built from"},
           {{"image", In("set"), In("busy.iso")},
            In("busy.iso") + " is in use: another run is writing it"},
           {{"--dvd-image", In("fifo"), "drives"}, In("fifo") + " is a FIFO, not a regular file"},
       }) {
    const auto r = Run(c.args);
    EXPECT_EQ(r.status, 1) << c.says;
    EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
    before.ExpectUnchanged();
  }
  // A burn onto the image that the other writer holds is refused too.
  const int drive = DriveOf(In("busy.iso"));
  ASSERT_GE(drive, 0);
  const auto r = Run({"--dvd-image", In("busy.iso"), "burn", "--drive", std::to_string(drive),
                      "--group", In("song.wav")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Contains(r.err, In("busy.iso") + " is in use: another run is writing it")) << r.err;
  before.ExpectUnchanged();
}

TEST_F(OutputSafety, AFailedWriteLeavesThePreviousImageAsItWasAndNoPartialFile) {
  AuthorSet();
  std::ofstream(In("out.iso")) << "the previous image";
  const testing_support::FileSnapshot before(dir.path());
  // The disc image is far beyond the limit; the limit lets the small outputs of the runs through.
  const auto image =
      RunCli(scratch.path(), {"image", In("set"), In("out.iso")}, {.fileSizeLimit = 100'000});
  EXPECT_EQ(image.status, 1);
  EXPECT_TRUE(Contains(image.err, "cannot write " + In("out.iso") + ": File too large"))
      << image.err;
  before.ExpectUnchanged();

  const int drive = DriveOf(In("out.iso"));
  ASSERT_GE(drive, 0);
  const auto burn = RunCli(scratch.path(),
                           {"--dvd-image", In("out.iso"), "burn", "--drive", std::to_string(drive),
                            "--group", In("song.wav")},
                           {.fileSizeLimit = 300'000});
  EXPECT_EQ(burn.status, 1) << burn.out;
  before.ExpectUnchanged();
}

TEST_F(OutputSafety, ABurnNeverWritesItsImageOverOneOfItsTracks) {
  for (const std::string image : {"song.wav", "link.wav"}) {
    const testing_support::FileSnapshot before(dir.path());
    const int drive = DriveOf(In(image));
    ASSERT_GE(drive, 0) << image;
    const auto r = Run({"--dvd-image", In(image), "burn", "--drive", std::to_string(drive),
                        "--group", In("song.wav")});
    EXPECT_EQ(r.status, 1) << image;
    EXPECT_TRUE(Contains(r.err, In("song.wav") + " is the disc image this burn would write"))
        << r.err;
    before.ExpectUnchanged();
  }
}

// The CD image drive's sheet and BIN are inputs of the run: a DVD image drive naming either (or a
// link to it) is refused, and a burn never replaces the BIN with a DVD image.
TEST_F(OutputSafety, ADvdImageThatIsTheCdImagesSheetOrBinIsRefused) {
  ASSERT_EQ(Run({"demo-cd", In("cd")}).status, 0);
  const std::string cue = In("cd/demo.cue"), bin = In("cd/demo.bin");
  ASSERT_EQ(::symlink(bin.c_str(), In("bin-link.iso").c_str()), 0);
  const testing_support::FileSnapshot before(dir.path());
  for (const std::string& image : {bin, cue, In("bin-link.iso")}) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"drives"},
          std::vector<std::string>{"burn", "--drive", "1", "--group", In("song.wav")}}) {
      std::vector<std::string> args{"--cd-image", cue, "--dvd-image", image};
      args.insert(args.end(), command.begin(), command.end());
      const auto r = Run(args);
      EXPECT_EQ(r.status, 1) << image << r.out;
      EXPECT_TRUE(Contains(
          r.err, image + " is an input of this run: the CD image drive of " + cue + " reads it"))
          << r.err;
      before.ExpectUnchanged();
    }
  }
}

// Two burns onto one image started at the same instant: one writes it, and the other is told
// that the image is in use, whichever check of the image it reaches first.
TEST_F(OutputSafety, OfTwoBurnsOntoOneImageStartedAtOnceTheLoserSaysItIsInUse) {
  dvda::test::WriteSparseWav(In("long.wav"), 20'000'000);
  const std::string iso = In("twice.iso");
  const int drive = DriveOf(iso);
  ASSERT_GE(drive, 0);
  const std::vector<std::string> burn{
      hardening::CliPath(),  "--dvd-image", iso,           "burn", "--drive",
      std::to_string(drive), "--group",     In("long.wav")};
  // Two processes started together do not always overlap on a busy machine: the rounds go on
  // until one of them has lost (at most 16), and every round's outcome is checked.
  int losers = 0;
  for (int round = 0; round < 16 && !(round >= 2 && losers > 0); ++round) {
    SCOPED_TRACE(round);
    fs::remove(iso);
    testing_support::TempDir first, second;
    const pid_t a = testing_support::StartProgram(first.path(), burn);
    const pid_t b = testing_support::StartProgram(second.path(), burn);
    for (const auto& r : {testing_support::FinishProgram(first.path(), a),
                          testing_support::FinishProgram(second.path(), b)}) {
      if (r.status == 0) continue;
      ++losers;
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(Contains(r.err, iso + " is in use: another run is writing it")) << r.err;
      EXPECT_FALSE(Contains(r.err, "could not tell what disc is in it")) << r.err;
    }
    EXPECT_EQ(fs::file_size(iso) % 2048, 0u);
  }
  EXPECT_GT(losers, 0) << "the burns never overlapped";
}

// Inputs that are FIFOs are refused at once (RunCli ends a hung run after two minutes, failing
// the case), each named with what it is.
TEST_F(OutputSafety, FifoInputsAreRefusedAtOnceNamingThem) {
  ASSERT_EQ(::mkfifo(In("fifo.wav").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(In("fifo.cue").c_str(), 0600), 0);
  const int drive = DriveOf(In("out.iso"));
  ASSERT_GE(drive, 0);
  const testing_support::FileSnapshot before(dir.path());
  for (const Refusal& c : std::vector<Refusal>{
           {{"author", "--output", In("set"), "--group", In("fifo.wav")},
            In("fifo.wav") + ": a FIFO, not a regular file"},
           {{"--dvd-image", In("out.iso"), "burn", "--drive", std::to_string(drive), "--group",
             In("fifo.wav")},
            In("fifo.wav") + ": a FIFO, not a regular file"},
           {{"--cd-image", In("fifo.cue"), "drives"},
            In("fifo.cue") + ": a FIFO, not a regular file"},
       }) {
    const auto r = Run(c.args);
    EXPECT_EQ(r.status, 1) << c.says;
    EXPECT_TRUE(Contains(r.err, c.says)) << r.err;
    before.ExpectUnchanged();
  }
}

// A relative symbolic link given as a track is burnt as the file it names.
TEST_F(OutputSafety, ARelativeLinkToATrackIsBurntAsItsFile) {
  fs::create_directory(dir.path() / "sub");
  ASSERT_EQ(::symlink("../song.wav", In("sub/rel.wav").c_str()), 0);
  const testing_support::FileSnapshot before(dir.path());
  const int drive = DriveOf(In("out.iso"));
  ASSERT_GE(drive, 0);
  const auto r = Run({"--dvd-image", In("out.iso"), "burn", "--drive", std::to_string(drive),
                      "--group", In("sub/rel.wav")});
  EXPECT_EQ(r.status, 0) << r.err;
  before.ExpectUnchanged({"out.iso"});
  EXPECT_GT(fs::file_size(In("out.iso")), 40000u);
}

// The tables of a file set name its files and imply their sizes: an image is written only of a
// set that has them all.
TEST_F(OutputSafety, AnImageOfAFileSetWithMissingOrWrongFilesIsRefused) {
  AuthorSet();
  const fs::path set = dir.path() / "set" / "AUDIO_TS";
  struct Damage {
    std::string file;
    bool remove;  // else one sector shorter
    std::string says;
  };
  for (const Damage& d : std::vector<Damage>{
           {"ATS_01_0.IFO", true, "ATS_01_0.IFO: no such file"},
           {"ATS_01_0.BUP", true, "ATS_01_0.BUP: no such file"},
           {"ATS_01_1.AOB", false, "ATS_01_1.AOB, size: "},
       }) {
    const fs::path kept = scratch.path() / d.file;
    fs::copy_file(set / d.file, kept, fs::copy_options::overwrite_existing);
    if (d.remove)
      fs::remove(set / d.file);
    else
      fs::resize_file(set / d.file, fs::file_size(set / d.file) - 2048);
    const testing_support::FileSnapshot before(dir.path());
    const auto r = Run({"image", In("set"), In("out.iso")});
    EXPECT_EQ(r.status, 1) << d.file;
    EXPECT_TRUE(Contains(r.err, In("set") + " is not a whole DVD-Audio file set: " + d.says))
        << r.err;
    before.ExpectUnchanged();
    fs::copy_file(kept, set / d.file, fs::copy_options::overwrite_existing);
  }
  EXPECT_EQ(Run({"image", In("set"), In("out.iso")}).status, 0) << "the mended set is whole";
}

// A track kept among the files of the set that the run replaces is refused before anything is
// written; the earlier set stays as it was.
TEST_F(OutputSafety, AuthorNeverReplacesOneOfItsTracks) {
  AuthorSet();
  const std::string kept = In("set/AUDIO_TS/ATS_05_1.AOB");
  fs::copy_file(In("song.wav"), kept);
  const testing_support::FileSnapshot before(dir.path());
  const auto r = Run({"author", "--output", In("set"), "--group", kept});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Contains(r.err, kept + " is one of the files of " + In("set/AUDIO_TS") +
                                  " that the new file set replaces"))
      << r.err;
  before.ExpectUnchanged();
}

}  // namespace
