#include "dvda/AuthoringJob.h"

#include <gtest/gtest.h>

#include "dvda/WavFixture.h"

namespace dvda {
namespace {

using test::ScratchDir;

// The group of two tracks of 10,000,000 and 5,000,000 audio bytes.
TEST(AuthoringJob, WorkedExampleTwoTracks) {
  ScratchDir dir;
  test::WriteSparseWav(dir / "1.wav", 10000000);
  test::WriteSparseWav(dir / "2.wav", 5000000);
  AuthoringJob job(44100, 16);
  ASSERT_EQ(job.AddTrack(1, dir / "1.wav"), 0);
  ASSERT_EQ(job.AddTrack(1, dir / "2.wav"), 0);
  ASSERT_EQ(job.CreateDVDAudio(dir / "out"), 1);  // no such directory yet
  std::filesystem::create_directory(dir / "out");
  ASSERT_EQ(job.CreateDVDAudio(dir / "out"), 0) << job.FailureText();
  const WavSource* t1 = job.Source(1, 0);
  const WavSource* t2 = job.Source(1, 1);
  EXPECT_EQ(t1->startPTS, 585u);
  EXPECT_EQ(t1->duration, 5102040u);
  EXPECT_EQ(t1->firstPack, 0u);
  EXPECT_EQ(t1->lastPack, 5000u);
  EXPECT_EQ(t2->firstPack, 5000u);
  EXPECT_EQ(t2->startPTS, 5103638u);
  EXPECT_EQ(t2->duration, 2551020u);
  EXPECT_EQ(t2->lastPack, 7500u);
  EXPECT_EQ(std::filesystem::file_size(dir / "out/AUDIO_TS/ATS_01_1.AOB"), 15362048u);
}

}  // namespace
}  // namespace dvda
