// A run never destroys what the user did not ask it to: refused outputs, outputs that are inputs,
// two writers of one file, signals. Each case checks the exit status, the message, and that every
// file that was there before is byte for byte what it was.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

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

  testing_support::TempDir dir, scratch;
};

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

}  // namespace
