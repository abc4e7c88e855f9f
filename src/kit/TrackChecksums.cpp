// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/TrackChecksums.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kit {
namespace {

constexpr std::uint64_t kSkipFrames = 5 * 588;

// Eight tables: the CRC of a byte followed by 0..7 zero bytes, so that eight bytes are folded in
// with one step ("slicing by eight").
struct CrcTables {
  std::array<std::array<std::uint32_t, 256>, 8> t{};
  constexpr CrcTables() {
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (std::uint32_t i = 0; i < 256; ++i)
      for (std::size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
};
constexpr CrcTables kCrc;

std::uint32_t Fold(std::uint32_t c, const std::uint8_t* p, std::size_t n) {
  const auto& t = kCrc.t;
  while (n >= 8) {
    const std::uint32_t lo = c ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                  std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
        t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
    p += 8;
    n -= 8;
  }
  while (n--) c = t[0][(c ^ *p++) & 0xFF] ^ (c >> 8);
  return c;
}

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
  return ~Fold(~crc, bytes, size);
}

TrackChecksums::TrackChecksums(std::uint64_t frames, bool first, bool last)
    : countFrom_(first ? kSkipFrames : 1),
      countTo_(last ? (frames > kSkipFrames ? frames - kSkipFrames : 0) : frames) {}

void TrackChecksums::Add(const std::uint8_t* bytes, std::size_t size) {
  crc_ = Fold(crc_, bytes, size);
  const std::size_t frames = size / 4;
  std::uint32_t v1 = v1_;
  std::uint32_t v2 = v2_;
  std::uint32_t peak = peak_;
  for (std::size_t i = 0; i < frames; ++i) {
    const std::uint8_t* f = bytes + i * 4;
    const std::uint64_t position = position_ + i + 1;
    const std::uint32_t word = std::uint32_t{f[0]} | std::uint32_t{f[1]} << 8 |
                               std::uint32_t{f[2]} << 16 | std::uint32_t{f[3]} << 24;
    const auto left = static_cast<std::int16_t>(word & 0xFFFF);
    const auto right = static_cast<std::int16_t>(word >> 16);
    const std::uint32_t l = static_cast<std::uint32_t>(left < 0 ? -left : left);
    const std::uint32_t r = static_cast<std::uint32_t>(right < 0 ? -right : right);
    peak = std::max(peak, std::max(l, r));
    if (position >= countFrom_ && position <= countTo_) {
      // The weight is the 32-bit frame position, as the checksum's definition takes it.
      const std::uint64_t product = std::uint64_t{word} * static_cast<std::uint32_t>(position);
      v1 += static_cast<std::uint32_t>(product);
      v2 += static_cast<std::uint32_t>(product) + static_cast<std::uint32_t>(product >> 32);
    }
  }
  v1_ = v1;
  v2_ = v2;
  peak_ = peak;
  position_ += frames;
}

}  // namespace kit
