// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The figures a rip log gives for a track's audio, computed while the audio goes by: the
// CRC-32 of its bytes (the "copy CRC" of rip logs), its AccurateRip checksums (versions 1 and 2)
// and its peak level.
//
// AccurateRip weights every stereo sample frame (read as one little-endian 32-bit word) by its
// position in the track, counted from 1. The disc's first track leaves out its first five
// sectors but one frame, the last track its last five sectors, where drives' read offsets make
// the audio differ. Version 1 sums the products' low 32 bits; version 2 sums the low and the
// high 32 bits of each 64-bit product.

#include <cstddef>
#include <cstdint>

namespace kit {

class TrackChecksums {
 public:
  // `frames`: the track's length in sample frames (588 a sector); `first`/`last`: whether it is
  // the disc's first or last audio track.
  TrackChecksums(std::uint64_t frames, bool first, bool last);

  // The next bytes of the track, in order; a whole number of frames (4 bytes each).
  void Add(const std::uint8_t* bytes, std::size_t size);

  std::uint32_t Crc32() const { return crc_; }
  std::uint32_t AccurateRipV1() const { return v1_; }
  std::uint32_t AccurateRipV2() const { return v2_; }
  // The largest sample magnitude of either channel, 0 to 32768.
  std::uint32_t Peak() const { return peak_; }

 private:
  std::uint64_t countFrom_;  // first frame position (from 1) that counts
  std::uint64_t countTo_;    // last frame position that counts
  std::uint64_t position_ = 0;
  std::uint32_t crc_ = 0;
  std::uint32_t v1_ = 0;
  std::uint32_t v2_ = 0;
  std::uint32_t peak_ = 0;
};

// The CRC-32 (polynomial 0xEDB88320, as zlib and rip logs compute it) of `size` bytes, going on
// from `crc` (0 for the first call).
std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size);

}  // namespace kit
