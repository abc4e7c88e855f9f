// SPDX-License-Identifier: GPL-3.0-or-later
// An RF64 track over 4 GiB (sparse, but for a pattern just before its end and past 4 GiB) is
// authored by merivox-cli and verified against itself byte for byte: every size and offset past
// 32 bits holds. It writes over 4 GB, so it runs in the normal build only.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "dvda/WavFixture.h"
#include "support/CliRun.h"

namespace {

namespace fs = std::filesystem;
using dvda::test::ScratchDir;

TEST(LargeInput, AnRf64TrackOver4GiBGoesOnTheDiscWhole) {
  ScratchDir dir;
  const uint64_t audio_bytes = (uint64_t{1} << 32) + 40'000;  // whole frames past 4 GiB
  std::vector<uint8_t> data = dvda::test::Chunk("data", {});
  base::PutLE32(&data[4], 0xFFFFFFFF);
  std::vector<uint8_t> ds64(28, 0);
  base::PutLE64(&ds64[0], audio_bytes + 72);
  base::PutLE64(&ds64[8], audio_bytes);
  std::vector<uint8_t> head = dvda::test::RiffFile(
      {dvda::test::Chunk("ds64", ds64), dvda::test::Chunk("fmt ", dvda::test::FmtBody({})), data},
      "RF64");
  base::PutLE32(&head[4], 0xFFFFFFFF);
  const std::vector<uint8_t> tail = dvda::test::PatternAudio(40'000, 3);
  dvda::test::WriteBytes(dir / "big.wav", head);
  fs::resize_file(dir / "big.wav", head.size() + audio_bytes - tail.size());
  {
    std::FILE* f = std::fopen((dir / "big.wav").c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fwrite(tail.data(), 1, tail.size(), f);
    std::fclose(f);
  }
  dvda::test::WriteWav(dir / "next.wav", dvda::test::PatternAudio(4000, 9));

  const auto author = testing_support::RunCli(
      dir.path(),
      {"author", "--output", dir / "set", "--group", dir / "big.wav", dir / "next.wav"});
  ASSERT_EQ(author.status, 0) << author.err;
  const auto verify = testing_support::RunCli(
      dir.path(), {"verify", dir / "set", "--group", dir / "big.wav", dir / "next.wav"});
  EXPECT_EQ(verify.status, 0) << verify.all();
  EXPECT_NE(verify.out.find("All 2 tracks identical"), std::string::npos) << verify.out;
}

}  // namespace
