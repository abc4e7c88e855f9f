// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a title set's audio lies in its packs, for 44.1 kHz 16-bit stereo (the one format the
// reader takes): the packer's own rules for how many audio bytes each pack carries and which
// pack holds a given byte, and from them the time stamps and pointers pack n must hold.

#include <cstdint>

#include "dvda/AobPacker.h"
#include "dvda/PackFormat.h"

namespace dvda::pack {

inline constexpr uint32_t kBitsPerSample = 16;
inline constexpr uint32_t kBytesPerSecond = 176400;
inline constexpr uint32_t kSampleFrameBytes = 4;  // one stereo sample of 16 bits
inline constexpr uint32_t kLpcmFrameBytes = 160;  // one LPCM audio frame (access unit)

inline uint32_t PayloadBytes(uint64_t n) { return AobPacker::PayloadBytes(n == 0, kBitsPerSample); }
// The LPCM header's stuffing: what the pack's room after its PES header leaves beyond the
// header and the payload.
inline uint32_t LpcmStuffing(uint64_t n) {
  const uint32_t room = static_cast<uint32_t>(
      n == 0 ? kPackBytes - kPackHeaderBytes - kSystemHeaderBytes - kFirstPesHeaderBytes
             : kPackBytes - kPackHeaderBytes - kOrdinaryPesHeaderBytes);
  return room - static_cast<uint32_t>(kLpcmHeaderBytes) - PayloadBytes(n);
}
// The title set's audio byte at which pack n's payload begins.
inline uint64_t PackStart_bytes(uint64_t n) {
  return n == 0 ? 0 : AobPacker::AudioBytesThrough(static_cast<uint32_t>(n - 1), kBitsPerSample);
}
// The pack whose payload holds audio byte `offset` (at a pack boundary, the pack after).
inline uint64_t PackHolding(uint64_t offset) {
  return AobPacker::PackHolding(offset, kBitsPerSample);
}

inline uint64_t CeilToLpcmFrame(uint64_t bytes) {
  return (bytes + kLpcmFrameBytes - 1) / kLpcmFrameBytes * kLpcmFrameBytes;
}
// Presentation time of pack n: the first LPCM frame that starts in it.
inline uint64_t PackPts_90kHz(uint64_t n) {
  return n == 0 ? kFirstPts_90kHz
                : kFirstPts_90kHz +
                      CeilToLpcmFrame(PackStart_bytes(n)) * kPtsTicksPerSecond / kBytesPerSecond;
}
// The LPCM header's pointer from its last byte to that frame.
inline uint32_t FirstAccessUnit(uint64_t n) {
  const uint64_t b = PackStart_bytes(n);
  return LpcmStuffing(n) + 7 + static_cast<uint32_t>(CeilToLpcmFrame(b) - b);
}
// Start time the tables give a track that begins in pack n (not the first track): the audio
// time at the end of that pack.
inline uint64_t TrackStartPts_90kHz(uint64_t n) {
  return kFirstPts_90kHz + PackStart_bytes(n + 1) * kPtsTicksPerSecond / kBytesPerSecond;
}

// The PCM bytes of a stored duration: the one whole number of sample frames f with
// floor(f × 90000 / 44100) == duration, or false when the duration is no such floor.
inline bool DurationBytes(uint64_t duration_90kHz, uint64_t* bytes) {
  const uint64_t rate = kBytesPerSecond / kSampleFrameBytes;
  const uint64_t frames = (duration_90kHz * rate + kPtsTicksPerSecond - 1) / kPtsTicksPerSecond;
  *bytes = frames * kSampleFrameBytes;
  return frames * kPtsTicksPerSecond / rate == duration_90kHz;
}

}  // namespace dvda::pack
