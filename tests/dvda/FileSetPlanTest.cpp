// SPDX-License-Identifier: GPL-3.0-or-later
// The plan and the streamed file set against what CreateDVDAudio writes for the same WAV files:
// the same files in the same order, byte for byte.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/ByteOrder.h"
#include "dvda/AuthoringJob.h"
#include "dvda/FileSetPlan.h"
#include "dvda/FileSetStream.h"
#include "dvda/WavFixture.h"

namespace dvda {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

// A job over the given groups of WAV files.
std::unique_ptr<AuthoringJob> JobOf(const std::vector<std::vector<std::string>>& groups,
                                    uint32_t rate = 44100, uint32_t bits = 16) {
  auto job = std::make_unique<AuthoringJob>(rate, bits);
  for (size_t g = 0; g < groups.size(); ++g)
    for (const std::string& path : groups[g])
      EXPECT_EQ(job->AddTrack(static_cast<uint32_t>(g + 1), path), 0) << path;
  return job;
}

// Reads every file of the set in disc order, in reads of `chunk` bytes.
std::vector<std::vector<uint8_t>> ReadAll(const FileSet& files, size_t chunk, std::string* error) {
  std::vector<std::vector<uint8_t>> contents;
  for (const FileSetFile& file : files) {
    std::vector<uint8_t> bytes(file.size_bytes);
    for (uint64_t at = 0; at < file.size_bytes;) {
      const size_t n = std::min<uint64_t>(chunk, file.size_bytes - at);
      const int64_t got = file.read(at, std::span<uint8_t>(bytes.data() + at, n), error);
      if (got <= 0) return contents;
      at += static_cast<uint64_t>(got);
    }
    contents.push_back(std::move(bytes));
  }
  return contents;
}

// A WAV whose audio sits behind a LIST chunk and is followed by another, of odd length.
std::string ChunkedWav(const ScratchDir& dir, const std::string& name, size_t audio_bytes,
                       test::WavSpec spec) {
  std::vector<uint8_t> f;
  base::AppendTag(f, "RIFF");
  base::AppendLE32(f, 0);
  base::AppendTag(f, "WAVE");
  const std::vector<uint8_t> canonical = test::CanonicalHeader(0, spec);
  f.insert(f.end(), canonical.begin() + 12, canonical.begin() + 36);  // "fmt " chunk
  base::AppendTag(f, "LIST");
  base::AppendLE32(f, 5);
  f.insert(f.end(), {1, 2, 3, 4, 5, 0});
  base::AppendTag(f, "data");
  base::AppendLE32(f, static_cast<uint32_t>(audio_bytes));
  const std::vector<uint8_t> audio = test::PatternAudio(audio_bytes, 9);
  f.insert(f.end(), audio.begin(), audio.end());
  base::AppendTag(f, "LIST");
  base::AppendLE32(f, 3);
  f.insert(f.end(), {7, 7, 7, 0});
  const std::string path = dir / name;
  test::WriteBytes(path, f);
  return path;
}

TEST(FileSetPlan, PlanAndStreamEqualTheAuthoredFiles) {
  const uint32_t first = AobPacker::Payload_bytes(true, AudioFormat{});   // 1984
  const uint32_t other = AobPacker::Payload_bytes(false, AudioFormat{});  // 2000
  ASSERT_EQ(first, 1984u);
  ASSERT_EQ(other, 2000u);
  struct Case {
    const char* what;
    std::vector<std::vector<size_t>> groups;  // audio bytes of each track
    uint32_t rate = 44100, bits = 16;
  };
  const Case cases[] = {
      {"one tiny track", {{100}}},
      {"a track ending exactly at a pack's end", {{first, 3 * other, 17}}},
      {"a track ending one byte into a pack", {{first + 1, 5000}}},
      {"an empty track between two", {{9000, 0, 7001}}},
      {"several tracks inside one pack", {{40, 4, 400, 1000}}},
      {"three groups", {{300000, 123457}, {2}, {first - 1, other}}},
      {"96 kHz 24-bit", {{96001, 480 * 7}}, 96000, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    std::vector<std::vector<std::string>> groups;
    int n = 0;
    for (const auto& sizes : c.groups) {
      groups.emplace_back();
      for (size_t bytes : sizes) {
        const std::string path = dir / ("t" + std::to_string(++n) + ".wav");
        test::WriteWav(path, test::PatternAudio(bytes, static_cast<uint8_t>(n)),
                       {2, c.rate, static_cast<uint16_t>(c.bits), 1});
        groups.back().push_back(path);
      }
    }
    groups.back().push_back(ChunkedWav(dir, "chunked.wav", 2 * other + 3,
                                       {2, c.rate, static_cast<uint16_t>(c.bits), 1}));

    auto authored = JobOf(groups, c.rate, c.bits);
    ASSERT_EQ(authored->CreateDVDAudio(dir.path()), 0) << authored->FailureText();
    const FileSet& written = authored->WrittenFiles();

    auto planned = JobOf(groups, c.rate, c.bits);
    FileSetPlan plan;
    ASSERT_EQ(planned->PlanDVDAudio(&plan), 0) << planned->FailureText();
    ASSERT_EQ(plan.files.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
      EXPECT_EQ(plan.files[i].name, written[i].name);
      EXPECT_EQ(plan.files[i].size_bytes, written[i].size_bytes) << written[i].name;
    }

    // Odd-sized reads end inside packs and continue from there.
    FileSetStream stream(*planned, plan);
    std::string error;
    const auto contents = ReadAll(stream.Files(), 5001, &error);
    ASSERT_EQ(contents.size(), written.size()) << error;
    for (size_t i = 0; i < written.size(); ++i)
      EXPECT_TRUE(contents[i] == test::ReadBytes(written[i].path)) << written[i].name;
    EXPECT_EQ(stream.Failure(), "");
  }
}

// The order the disc's sector map assumes; only names of that form are the file set's.
TEST(FileSetPlan, NamesAndOrder) {
  const std::vector<uint32_t> aobs{2, 1};
  EXPECT_EQ(FileSetNames(aobs),
            (std::vector<std::string>{
                "AUDIO_PP.IFO", "AUDIO_TS.IFO", "AUDIO_TS.BUP", "ATS_01_0.IFO", "ATS_01_1.AOB",
                "ATS_01_2.AOB", "ATS_01_0.BUP", "ATS_02_0.IFO", "ATS_02_1.AOB", "ATS_02_0.BUP"}));
  for (const char* name : {"AUDIO_TS.IFO", "ATS_09_3.AOB", "ATS_01_0.BUP"})
    EXPECT_TRUE(IsFileSetName(name)) << name;
  for (const char* name : {"VIDEO_TS.IFO", "ATS_1_1.AOB", "ATS_0A_1.AOB", "ATS_01_1.WAV", "notes"})
    EXPECT_FALSE(IsFileSetName(name)) << name;
}

// A title set's packs are split into files of at most 524272 packs; the plan says so from the
// header of a sparse WAV of 1.1 GB without reading it.
TEST(FileSetPlan, LargeTitleSetsSpanSeveralAudioObjectFiles) {
  ScratchDir dir;
  const uint64_t audio = 1100000000;
  test::WriteSparseWav(dir / "long.wav", audio);
  auto job = JobOf({{dir / "long.wav"}});
  FileSetPlan plan;
  ASSERT_EQ(job->PlanDVDAudio(&plan), 0);
  const uint64_t packs = 1 + (audio - 1984 + 1999) / 2000;
  ASSERT_EQ(plan.titleSets[0].packCount, packs);
  EXPECT_EQ(plan.titleSets[0].aob_bytes,
            (std::vector<uint64_t>{1073709056, (packs - 524272) * 2048}));
  EXPECT_EQ(plan.files[4].name, "ATS_01_1.AOB");
  EXPECT_EQ(plan.files[5].name, "ATS_01_2.AOB");
}

// The tables are on the disc before the audio is packed: a WAV that differs from what they
// describe fails the read, naming the file, and nothing more is delivered.
TEST(FileSetStream, ChangedWavFailsTheRead) {
  struct Case {
    const char* what;
    void (*change)(const std::string& path);
  };
  const Case cases[] = {
      {"shorter", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) - 1000); }},
      {"longer", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) + 4); }},
      {"removed", [](const std::string& p) { fs::remove(p); }},
      {"rewritten in place, its size kept",
       [](const std::string& p) {
         // File times move with the kernel's clock tick: the edit comes a tick later.
         std::this_thread::sleep_for(std::chrono::milliseconds(20));
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(1000);
         f.write("edit", 4);
       }},
      {"another header",
       [](const std::string& p) {
         test::WriteWav(p, test::PatternAudio(50000), {2, 48000, 16, 1});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string a = dir / "a.wav", b = dir / "b.wav";
    test::WriteWav(a, test::PatternAudio(30000));
    test::WriteWav(b, test::PatternAudio(50000));
    auto job = JobOf({{a, b}});
    FileSetPlan plan;
    ASSERT_EQ(job->PlanDVDAudio(&plan), 0);
    FileSetStream stream(*job, plan);
    c.change(b);
    std::string error;
    const auto contents = ReadAll(stream.Files(), 1 << 16, &error);
    EXPECT_EQ(contents.size(), 4u);  // the information files before the first AOB
    EXPECT_EQ(error, b + " changed while it was burnt");
    EXPECT_EQ(stream.Failure(), error);
  }
}

TEST(FileSetStream, ReadsOutOfOrderFail) {
  ScratchDir dir;
  test::WriteWav(dir / "a.wav", test::PatternAudio(30000));
  auto job = JobOf({{dir / "a.wav"}, {dir / "a.wav"}});
  FileSetPlan plan;
  ASSERT_EQ(job->PlanDVDAudio(&plan), 0);
  FileSetStream stream(*job, plan);
  const FileSet files = stream.Files();
  std::vector<uint8_t> buffer(4096);
  std::string error;
  EXPECT_EQ(files[4].read(0, buffer, &error), 4096);  // ATS_01_1.AOB
  EXPECT_EQ(files[4].read(0, buffer, &error), -1);    // again from its start
  EXPECT_NE(error.find("out of order"), std::string::npos) << error;
}

}  // namespace
}  // namespace dvda
