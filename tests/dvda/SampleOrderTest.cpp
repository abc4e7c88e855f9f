// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dvda/SampleOrder.h"

namespace dvda {
namespace {

// The pack order of 24-bit audio as players read it, one sample at a time: in each group of two
// frames, the high and middle byte of every sample, then every low byte.
std::vector<uint8_t> Reference(const std::vector<uint8_t>& wav, uint32_t channels) {
  std::vector<uint8_t> out(wav.size());
  const size_t n = 2 * channels, group = 3 * n;
  for (size_t g = 0; g + group <= wav.size(); g += group)
    for (size_t k = 0; k < n; ++k) {
      out[g + 2 * k] = wav[g + 3 * k + 2];
      out[g + 2 * k + 1] = wav[g + 3 * k + 1];
      out[g + 2 * n + k] = wav[g + 3 * k];
    }
  return out;
}

// Every length from one group to well past the wide copies' blocks, for both channel counts:
// the fast paths must agree with the sample-by-sample order at every length, and undo it.
TEST(SampleOrder, TwentyFourBitGroupsAtEveryLength) {
  for (uint32_t channels : {1u, 2u}) {
    for (size_t groups = 1; groups <= 40; ++groups) {
      SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(groups) + " groups");
      std::vector<uint8_t> wav(groups * 6 * channels);
      for (size_t i = 0; i < wav.size(); ++i) wav[i] = static_cast<uint8_t>(i * 37 + 11);
      std::vector<uint8_t> packed(wav.size()), back(wav.size());
      CopyToPackOrder(packed.data(), wav.data(), wav.size(), 24, channels);
      EXPECT_EQ(packed, Reference(wav, channels));
      CopyFromPackOrder(back.data(), packed.data(), packed.size(), 24, channels);
      EXPECT_EQ(back, wav);
    }
  }
}

// 20-bit audio comes back from the packs as it went in, group after group, at every length and
// for both channel counts, and the packs take five sixths of the WAV bytes, no more.
TEST(SampleOrder, TwentyBitGroupsComeBackAtEveryLength) {
  for (uint32_t channels : {1u, 2u}) {
    for (size_t groups = 1; groups <= 12; ++groups) {
      SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(groups) + " groups");
      std::vector<uint8_t> wav(groups * 6 * channels);
      for (size_t i = 0; i < wav.size(); ++i)
        wav[i] = static_cast<uint8_t>(i % 3 == 0 ? (i * 37 + 11) & 0xF0 : i * 37 + 11);
      const size_t packed_bytes = groups * 5 * channels;
      std::vector<uint8_t> packed(wav.size(), 0xEE), back(wav.size());
      CopyToPackOrder(packed.data(), wav.data(), wav.size(), 20, channels);
      EXPECT_EQ(
          std::vector<uint8_t>(packed.begin() + static_cast<long>(packed_bytes), packed.end()),
          std::vector<uint8_t>(wav.size() - packed_bytes, 0xEE));
      CopyFromPackOrder(back.data(), packed.data(), wav.size(), 20, channels);
      EXPECT_EQ(back, wav);
    }
  }
}

// 16-bit samples swap their two bytes at every length past the wide copies' blocks, an odd last
// byte copied as it is, both ways.
TEST(SampleOrder, SixteenBitSwapAtEveryLength) {
  for (size_t bytes = 0; bytes <= 100; ++bytes) {
    SCOPED_TRACE(std::to_string(bytes) + " bytes");
    std::vector<uint8_t> wav(bytes), expected(bytes);
    for (size_t i = 0; i < bytes; ++i) wav[i] = static_cast<uint8_t>(i * 37 + 11);
    for (size_t i = 0; i < bytes; ++i)
      expected[i] = i + 1 == bytes && bytes % 2 == 1 ? wav[i] : wav[i ^ 1];
    std::vector<uint8_t> packed(bytes), back(bytes);
    CopyToPackOrder(packed.data(), wav.data(), bytes, 16, 2);
    EXPECT_EQ(packed, expected);
    CopyFromPackOrder(back.data(), packed.data(), bytes, 16, 2);
    EXPECT_EQ(back, wav);
  }
}

}  // namespace
}  // namespace dvda
