// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a title set's audio lies in its packs, for its audio format: the packer's own rules for
// how many audio bytes each pack carries and which pack holds a given byte, and from them the
// time stamps and pointers pack n must hold.

#include <cstdint>

#include "dvda/AobPacker.h"
#include "dvda/PackFormat.h"

namespace dvda::pack {

class PackLayout {
 public:
  explicit PackLayout(const AudioFormat& format) : f_(format) {}
  const AudioFormat& Format() const { return f_; }

  // Pack n's payload in the pack's own bytes (fewer than the audio bytes it carries at 20 bits).
  uint32_t Payload_bytes(uint64_t n) const { return AobPacker::Payload_bytes(n == 0, f_); }
  uint32_t LpcmStuffing(uint64_t n) const { return AobPacker::LpcmStuffing(n == 0, f_); }
  // The title set's audio byte at which pack n's payload begins.
  uint64_t PackStart_bytes(uint64_t n) const {
    return n == 0 ? 0 : AobPacker::AudioBytesThrough(static_cast<uint32_t>(n - 1), f_);
  }
  // The pack whose payload holds audio byte `offset` (at a pack boundary, the pack after).
  uint64_t PackHolding(uint64_t offset) const { return AobPacker::PackHolding(offset, f_); }

  uint64_t CeilToLpcmFrame(uint64_t bytes) const {
    return (bytes + f_.frameBytes - 1) / f_.frameBytes * f_.frameBytes;
  }
  // Presentation time of pack n: the first LPCM frame that starts in it.
  uint64_t PackPts_90kHz(uint64_t n) const {
    return n == 0 ? kFirstPts_90kHz
                  : kFirstPts_90kHz + CeilToLpcmFrame(PackStart_bytes(n)) * kPtsTicksPerSecond /
                                          f_.bytesPerSecond;
  }
  // The LPCM header's pointer from its last byte to that frame.
  uint32_t FirstAccessUnit(uint64_t n) const {
    const uint64_t b = PackStart_bytes(n);
    return LpcmStuffing(n) + 7 + static_cast<uint32_t>(f_.Packed_bytes(CeilToLpcmFrame(b) - b));
  }

  // The sample frame counts whose playing time is the stored duration: floor(f × 90000 / rate)
  // == duration for f in [*lowest, *highest]. Below 90 kHz a frame lasts longer than a tick, so
  // there is one; above, one to three. False when there is none.
  bool DurationFrames(uint64_t duration_90kHz, uint64_t* lowest, uint64_t* highest) const {
    const uint64_t rate = f_.sampleRate;
    *lowest = (duration_90kHz * rate + kPtsTicksPerSecond - 1) / kPtsTicksPerSecond;
    *highest = ((duration_90kHz + 1) * rate + kPtsTicksPerSecond - 1) / kPtsTicksPerSecond - 1;
    return *lowest <= *highest;
  }

 private:
  AudioFormat f_;
};

}  // namespace dvda::pack
