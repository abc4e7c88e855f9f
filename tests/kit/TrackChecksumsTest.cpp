// SPDX-License-Identifier: GPL-3.0-or-later
// The rip's checksums against independent ones: accuraterip-checksum (from whipper) for the
// AccurateRip values of first, middle, last and only tracks of odd lengths, the CRC-32 check
// value of its standard, and the peak of known samples.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/WavHeader.h"
#include "kit/TrackChecksums.h"
#include "support/TempDir.h"

namespace {

// Samples that use the whole range, the same for every run.
std::vector<std::uint8_t> Audio(std::uint32_t sectors, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(sectors) * 2352);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return bytes;
}

// accuraterip-checksum's value for the WAV of these bytes as track `number` of `count`.
std::string Oracle(const testing_support::TempDir& dir, const std::vector<std::uint8_t>& audio,
                   int number, int count, bool v1) {
  const std::string wav = (dir.path() / "track.wav").string();
  {
    std::ofstream out(wav, std::ios::binary);
    const auto header = base::MakeWavHeader(static_cast<std::uint32_t>(audio.size()));
    out.write(reinterpret_cast<const char*>(header.data()), header.size());
    out.write(reinterpret_cast<const char*>(audio.data()),
              static_cast<std::streamsize>(audio.size()));
  }
  const std::string command = std::string("accuraterip-checksum ") +
                              (v1 ? "--accuraterip-v1 " : "--accuraterip-v2 ") + wav + " " +
                              std::to_string(number) + " " + std::to_string(count);
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {};
  char line[64] = {};
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  ::pclose(pipe);
  std::string text = got ? line : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

TEST(TrackChecksums, AccurateRipMatchesAnIndependentImplementation) {
  if (std::system("command -v accuraterip-checksum >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "accuraterip-checksum (Debian package whipper) is not installed";
  struct Case {
    const char* what;
    std::uint32_t sectors;
    int number, count;
  } cases[] = {
      {"only track", 21, 1, 1},
      {"first track", 11, 1, 3},
      {"middle track", 7, 2, 3},
      {"last track", 13, 3, 3},
      {"last track of exactly five sectors", 5, 2, 2},
      {"first track shorter than its skipped start", 3, 1, 2},
      {"one-sector middle track", 1, 2, 3},
  };
  testing_support::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto audio = Audio(c.sectors, c.sectors * 7 + static_cast<std::uint32_t>(c.number));
    kit::TrackChecksums sums(std::uint64_t{c.sectors} * 588, c.number == 1, c.number == c.count);
    // In pieces of odd sizes, as a rip hands them over.
    for (std::size_t at = 0; at < audio.size();) {
      const std::size_t n = std::min<std::size_t>(audio.size() - at, 4 * 301);
      sums.Add(audio.data() + at, n);
      at += n;
    }
    EXPECT_EQ(Hex(sums.AccurateRipV1()), Oracle(dir, audio, c.number, c.count, true));
    EXPECT_EQ(Hex(sums.AccurateRipV2()), Oracle(dir, audio, c.number, c.count, false));
  }
}

TEST(TrackChecksums, CrcAndPeak) {
  const std::string check = "123456789";
  // The check value of CRC-32 (ISO-HDLC), as zlib and rip logs compute it.
  EXPECT_EQ(kit::Crc32(0, reinterpret_cast<const std::uint8_t*>(check.data()), check.size()),
            0xCBF43926u);
  // Split anywhere, the same CRC.
  const auto audio = Audio(3, 1);
  kit::TrackChecksums whole(3 * 588, false, false), parts(3 * 588, false, false);
  whole.Add(audio.data(), audio.size());
  parts.Add(audio.data(), 4);
  parts.Add(audio.data() + 4, audio.size() - 4);
  EXPECT_EQ(whole.Crc32(), kit::Crc32(0, audio.data(), audio.size()));
  EXPECT_EQ(parts.Crc32(), whole.Crc32());

  struct {
    std::int16_t left, right;
    std::uint32_t peak;
  } peaks[] = {{0, 0, 0}, {1000, -2000, 2000}, {-32768, 5, 32768}, {32767, 0, 32767}};
  for (const auto& p : peaks) {
    std::uint8_t frames[8] = {};  // a silent frame, then the one that counts
    frames[4] = static_cast<std::uint8_t>(p.left);
    frames[5] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(p.left) >> 8);
    frames[6] = static_cast<std::uint8_t>(p.right);
    frames[7] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(p.right) >> 8);
    kit::TrackChecksums sums(2, false, false);
    sums.Add(frames, sizeof frames);
    EXPECT_EQ(sums.Peak(), p.peak) << p.left << " " << p.right;
  }
}

}  // namespace
