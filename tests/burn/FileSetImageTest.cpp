// SPDX-License-Identifier: GPL-3.0-or-later
// The image of a file set from its authored files and from the same WAV files streamed: one
// builder, the same bytes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "burn/FileSetImage.h"
#include "dvda/AuthoringJob.h"
#include "dvda/FileSetPlan.h"
#include "dvda/FileSetStream.h"
#include "dvda/WavFixture.h"

namespace burn {
namespace {

using dvda::test::ScratchDir;
using kit::ImageHandle;
using kit::Status;

// These tests build a UDF-style disc image from a file set and read it back through its handle,
// using small generated WAV files as the input. The first builds one image from authored files on
// disk and one from a stream over the plan, then compares them byte for byte. The other two break
// a file, one before the build and one after it, to see where the failure surfaces. They share one
// recording time, since differing times could make equal content compare unequal.
constexpr std::time_t kRecorded = 1767225600;  // 2026-01-01, both images alike

// An empty result means failure, including an image that ends before its stated size. A read may
// return fewer bytes than asked for, so the position moves by what arrived.
std::vector<uint8_t> ReadImage(const ImageHandle& image, size_t chunk, std::string* error) {
  std::vector<uint8_t> bytes(image.image()->Size_bytes());
  for (uint64_t at = 0; at < bytes.size();) {
    const size_t n = std::min<uint64_t>(chunk, bytes.size() - at);
    const int64_t got = image.image()->Read(at, std::span<uint8_t>(bytes.data() + at, n), error);
    if (got <= 0) return {};
    at += static_cast<uint64_t>(got);
  }
  return bytes;
}

// Tracks are numbered across both groups, t1 to t3 and then t4 and t5. The number scales the audio
// argument (70001 for t1, 350005 for t5) and seeds the pattern, so swapped tracks would show.
struct Wavs {
  ScratchDir dir;
  std::vector<std::vector<std::string>> groups;
  Wavs() {
    std::filesystem::create_directory(dir / "set");
    int n = 0;
    for (size_t tracks : {3, 2}) {
      groups.emplace_back();
      for (size_t t = 0; t < tracks; ++t) {
        const std::string path = dir / ("t" + std::to_string(++n) + ".wav");
        dvda::test::WriteWav(path, dvda::test::PatternAudio(70001 * n, static_cast<uint8_t>(n)));
        groups.back().push_back(path);
      }
    }
  }
  // A job over the groups.
  std::unique_ptr<dvda::AuthoringJob> Job() const {
    auto job = std::make_unique<dvda::AuthoringJob>();
    // Group numbers start at 1 while the vector starts at 0.
    for (size_t g = 0; g < groups.size(); ++g)
      for (const std::string& path : groups[g])
        EXPECT_EQ(job->AddTrack(static_cast<uint32_t>(g + 1), path), 0);
    return job;
  }
};

TEST(FileSetImage, StreamedImageEqualsTheImageOfTheAuthoredFiles) {
  Wavs wavs;
  auto authored = wavs.Job();
  ASSERT_EQ(authored->CreateDVDAudio(wavs.dir / "set"), 0) << authored->FailureText();
  std::string error;
  const dvda::FileSet found = dvda::FindFileSet(wavs.dir / "set", &error);
  ASSERT_EQ(found.size(), authored->WrittenFiles().size()) << error;
  ImageHandle fromFiles;
  ASSERT_TRUE(BuildFileSetImage(found, kRecorded, &fromFiles).ok());

  auto planned = wavs.Job();
  dvda::FileSetPlan plan;
  ASSERT_EQ(planned->PlanDVDAudio(&plan), 0);
  dvda::FileSetStream stream(*planned, plan);
  ImageHandle streamed;
  ASSERT_TRUE(BuildFileSetImage(stream.Files(), kRecorded, &streamed).ok());
  ASSERT_EQ(streamed.image()->Size_bytes(), fromFiles.image()->Size_bytes());

  const std::vector<uint8_t> a = ReadImage(fromFiles, 1 << 20, &error);
  ASSERT_FALSE(a.empty()) << error;
  // 300001 is 146 sectors of 2048 bytes plus 993, so the first read stops inside a sector and the
  // next must resume there.
  const std::vector<uint8_t> b = ReadImage(streamed, 300001, &error);  // reads end mid-pack
  ASSERT_FALSE(b.empty()) << error;
  EXPECT_TRUE(a == b);
}

TEST(FileSetImage, FailsNamingAFileThatCannotBeOpened) {
  Wavs wavs;
  auto job = wavs.Job();
  ASSERT_EQ(job->CreateDVDAudio(wavs.dir / "set"), 0);
  dvda::FileSet files = job->WrittenFiles();
  files[4].path = wavs.dir / "set/AUDIO_TS/gone.AOB";
  ImageHandle image;
  const Status built = BuildFileSetImage(files, kRecorded, &image);
  EXPECT_FALSE(built.ok());
  EXPECT_NE(built.text.find(files[4].path), std::string::npos) << built.text;
  // A failed build leaves the handle empty.
  EXPECT_EQ(image.image(), nullptr);
}

// A WAV that changes after the image was planned fails the image's read, naming the WAV.
TEST(FileSetImage, ChangedWavFailsTheImageRead) {
  Wavs wavs;
  auto job = wavs.Job();
  dvda::FileSetPlan plan;
  ASSERT_EQ(job->PlanDVDAudio(&plan), 0);
  dvda::FileSetStream stream(*job, plan);
  ImageHandle image;
  ASSERT_TRUE(BuildFileSetImage(stream.Files(), kRecorded, &image).ok());
  // Truncating only after the build lets planning succeed, so the change can surface only in the
  // read. This is t4, the first track of group 2.
  std::filesystem::resize_file(wavs.groups[1][0], 1000);
  std::string error;
  EXPECT_TRUE(ReadImage(image, 1 << 20, &error).empty());
  EXPECT_EQ(error, wavs.groups[1][0] + " changed while it was burnt");
}

}  // namespace
}  // namespace burn
