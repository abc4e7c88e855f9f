// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/TrackChecksums.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace kit {
namespace {

constexpr std::uint64_t kSkip_frames = 5 * 588;

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
  return static_cast<std::uint32_t>(::crc32_z(crc, bytes, size));
}

TrackChecksums::TrackChecksums(std::uint64_t frames, bool first, bool last)
    : countFrom_(first ? kSkip_frames : 1),
      countTo_(last ? (frames > kSkip_frames ? frames - kSkip_frames : 0) : frames) {}

void TrackChecksums::Add(const std::uint8_t* bytes, std::size_t size) {
  crc_ = static_cast<std::uint32_t>(::crc32_z(crc_, bytes, size));
  const std::size_t frames = size / 4;

  // The peak, over the 16-bit samples.
  // Samples are little-endian; the loads below take them in the host's order.
  static_assert(std::endian::native == std::endian::little);
  std::int32_t low16 = 0, high16 = 0;  // the smallest and the largest sample
  for (std::size_t i = 0; i < frames * 2; ++i) {
    std::int16_t sample;
    std::memcpy(&sample, bytes + 2 * i, 2);
    low16 = sample < low16 ? sample : low16;
    high16 = sample > high16 ? sample : high16;
  }
  peak_ = std::max({peak_, static_cast<std::uint32_t>(-low16), static_cast<std::uint32_t>(high16)});

  // The frames whose positions count, each weighted by its 32-bit position: the low and the high
  // halves of the products summed apart (version 1 is the low sum, version 2 both).
  const std::uint64_t first = position_ + 1;
  const std::uint64_t from = std::max(first, countFrom_);
  const std::uint64_t to = std::min(position_ + frames, countTo_);
  std::uint32_t low = 0, high = 0;
  const std::uint8_t* at = bytes + (from - first) * 4;
  const auto base = static_cast<std::uint32_t>(from);
  const std::uint64_t count = to >= from ? to - from + 1 : 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint32_t word;
    std::memcpy(&word, at + i * 4, 4);
    const std::uint64_t product = std::uint64_t{word} * (base + static_cast<std::uint32_t>(i));
    low += static_cast<std::uint32_t>(product);
    high += static_cast<std::uint32_t>(product >> 32);
  }
  v1_ += low;
  v2_ += low + high;
  position_ += frames;
}

}  // namespace kit
