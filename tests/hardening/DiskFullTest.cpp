// SPDX-License-Identifier: GPL-3.0-or-later
// A full disk, shown to the program as a file-size limit (RLIMIT_FSIZE with SIGXFSZ ignored, so
// that a write past it fails with EFBIG): authoring, ripping and writing a disc image each fail
// with a message that names the file and the system's reason, exit non-zero and leave no
// partial file that could pass for a good one.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "dvda/AuthoringJob.h"
#include "dvda/WavFixture.h"
#include "hardening/FaultSupport.h"
#include "support/CdImageFixture.h"
#include "support/FileSnapshot.h"

namespace {

namespace fs = std::filesystem;
using hardening::Contains;
using hardening::RunCli;

const std::string kTooLarge = std::strerror(EFBIG);

TEST(DiskFull, AuthoringFailsWithTheAobClosedAndNamed) {
  dvda::test::ScratchDir dir;
  dvda::test::WriteWav(dir / "a.wav", dvda::test::PatternAudio(3'000'000));
  dvda::AuthoringJob job;
  ASSERT_EQ(job.AddTrack(1, dir / "a.wav"), 0);
  fs::create_directory(dir / "out");
  const int descriptors = hardening::OpenDescriptorCount();
  int result = 0;
  {
    hardening::FileSizeLimit limit(1'000'000);
    ASSERT_TRUE(limit.ok());
    result = job.CreateDVDAudio(dir / "out");
  }
  EXPECT_EQ(result, 1);
  EXPECT_EQ(job.Failure(), dvda::AuthoringFailure::kWriteFile);
  EXPECT_TRUE(Contains(job.FailureText(), "ATS_01_1.AOB")) << job.FailureText();
  EXPECT_TRUE(Contains(job.FailureText(), kTooLarge)) << job.FailureText();
  EXPECT_EQ(hardening::OpenDescriptorCount(), descriptors);  // no AOB or WAV left open
  EXPECT_FALSE(fs::exists(dir / "out/AUDIO_TS/ATS_01_0.IFO"));
  EXPECT_FALSE(fs::exists(dir / "out/AUDIO_TS/AUDIO_PP.IFO"));
}

// merivox-cli author names the file and the reason, and leaves the file set of an earlier run
// exactly as it was: nothing of the broken one mixes with it.
TEST(DiskFull, AuthorCommandNamesTheFileAndLeavesTheEarlierFileSetAsItWas) {
  dvda::test::ScratchDir dir;
  dvda::test::WriteWav(dir / "a.wav", dvda::test::PatternAudio(200'000, 1));
  dvda::test::WriteWav(dir / "b.wav", dvda::test::PatternAudio(3'000'000, 2));
  const fs::path out = dir / "out";
  // An earlier, good run into the same directory.
  auto ok = RunCli(dir.path(), {"author", "--output", out, "--group", dir / "a.wav"});
  ASSERT_EQ(ok.status, 0) << ok.err;
  ASSERT_TRUE(fs::exists(out / "AUDIO_TS/AUDIO_PP.IFO"));
  const testing_support::FileSnapshot before(out);
  const auto a = dvda::test::ReadBytes(dir / "a.wav"), b = dvda::test::ReadBytes(dir / "b.wav");

  auto r = RunCli(dir.path(),
                  {"author", "--output", out, "--group", dir / "a.wav", "--group", dir / "b.wav"},
                  {.fileSizeLimit = 1'000'000});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Contains(r.err, (out / "AUDIO_TS/ATS_02_1.AOB").string())) << r.err;
  EXPECT_TRUE(Contains(r.err, kTooLarge)) << r.err;
  before.ExpectUnchanged();
  EXPECT_EQ(dvda::test::ReadBytes(dir / "a.wav"), a);
  EXPECT_EQ(dvda::test::ReadBytes(dir / "b.wav"), b);
}

// A track that no longer fits fails; the tracks before it stay, the failed one leaves no file,
// and the message says which track and where.
TEST(DiskFull, RipLeavesNoFileAtTheFailedTracksPath) {
  testing_support::TempDir dir;
  // 75 sectors are 176,400 bytes of audio; the second track does not fit under the limit.
  const std::string cue = testing_support::MakeCdImage(dir.path(), {{true, 75}, {true, 750}});
  const auto drives = RunCli(dir.path(), {"--cd-image", cue, "drives"});
  const int index = hardening::DriveIndex(drives.out, cue);
  ASSERT_GE(index, 0) << drives.out << drives.err;
  const fs::path out = dir.path() / "wav";
  fs::create_directory(out);
  const auto r = RunCli(
      dir.path(), {"--cd-image", cue, "rip", "--drive", std::to_string(index), "--output", out},
      {.fileSizeLimit = 500'000});
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(Contains(r.err, "track 2")) << r.err;
  int files = 0;
  for (const auto& e : fs::directory_iterator(out)) {
    if (e.path().filename() == "rip.log") continue;  // the rip's log of what it read
    ++files;
    EXPECT_EQ(fs::file_size(e.path()), 44u + 75u * 2352u) << e.path();  // track 1, complete
  }
  EXPECT_EQ(files, 1);
}

// Writing a disc image: the image command and a burn onto a DVD image drive.
TEST(DiskFull, DiscImageWritingFailsWithoutAHalfImage) {
  dvda::test::ScratchDir dir;
  dvda::test::WriteWav(dir / "a.wav", dvda::test::PatternAudio(700'000, 1));
  dvda::test::WriteWav(dir / "b.wav", dvda::test::PatternAudio(700'000, 2));
  const std::vector<std::string> groups = {"--group", dir / "a.wav", "--group", dir / "b.wav"};
  std::vector<std::string> author = {"author", "--output", dir / "set"};
  author.insert(author.end(), groups.begin(), groups.end());
  ASSERT_EQ(RunCli(dir.path(), author).status, 0);

  // Every file of the set fits under the limit; the image holding both groups does not.
  const rlim_t limit = 1'200'000;
  const auto image =
      RunCli(dir.path(), {"image", dir / "set", dir / "image.iso"}, {.fileSizeLimit = limit});
  EXPECT_EQ(image.status, 1);
  EXPECT_TRUE(Contains(image.err, dir / "image.iso")) << image.err;
  EXPECT_TRUE(Contains(image.err, kTooLarge)) << image.err;
  EXPECT_FALSE(fs::exists(dir / "image.iso"));

  const std::string iso = dir / "disc.iso";
  const auto drives = RunCli(dir.path(), {"--dvd-image", iso, "drives"});
  const int index = hardening::DriveIndex(drives.out, iso);
  ASSERT_GE(index, 0) << drives.out << drives.err;
  std::vector<std::string> burn = {"--dvd-image", iso, "burn", "--drive", std::to_string(index)};
  burn.insert(burn.end(), groups.begin(), groups.end());
  const auto burnt = RunCli(dir.path(), burn, {.fileSizeLimit = limit});
  EXPECT_EQ(burnt.status, 1);
  EXPECT_TRUE(Contains(burnt.err + burnt.out, "ERROR::")) << burnt.err << burnt.out;
  EXPECT_FALSE(fs::exists(iso) && fs::file_size(iso) > 0) << "a half image was left";

  // The burn stores no file of the set on the way: only the image's own writing meets the limit.
  const auto small = RunCli(dir.path(), burn, {.fileSizeLimit = 300'000});
  EXPECT_EQ(small.status, 1);
  EXPECT_TRUE(Contains(small.err + small.out,
                       "ERROR::BurnThread::StarBurn_CdvdBurnerGrabber_TrackAtOnceFromFile"))
      << small.err << small.out;
  EXPECT_TRUE(fs::exists(dir / "a.wav"));
}

}  // namespace
