// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvdv/LpcmPacks.h"

namespace dvdv {
namespace {

// Walks one pack packet by packet, using each packet's length to find the next, and rewrites the
// channel bits of LPCM headers in place. Lengths are checked against the pack's end before the
// bytes they cover are used.
constexpr size_t kPackHeader_bytes = 14;  // MPEG-2, before its stuffing
constexpr size_t kLpcmHeader_bytes = 7;   // substream, frames, pointer (2), three format bytes

bool StartCodeAt(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

}  // namespace

bool SetLpcmChannels(uint8_t* pack, uint16_t channels) {
  if (!StartCodeAt(pack) || pack[3] != 0xBA || (pack[4] & 0xC0) != 0x40) return false;
  // The low three bits of byte 13 count the stuffing bytes.
  size_t at = kPackHeader_bytes + (pack[13] & 0x07);
  while (at < kDvdPack_bytes) {
    if (at + 6 > kDvdPack_bytes || !StartCodeAt(pack + at)) return false;
    const uint8_t stream = pack[at + 3];
    const size_t length = size_t{pack[at + 4]} << 8 | pack[at + 5];
    const size_t end = at + 6 + length;
    if (end > kDvdPack_bytes) return false;
    if (stream == 0xBD) {
      if (length < 3) return false;
      // Nine fixed bytes, then as many optional header bytes as the ninth says.
      const size_t payload = at + 9 + pack[at + 8];
      if (payload >= end) return false;
      if (pack[payload] >= 0xA0 && pack[payload] <= 0xA7) {
        if (payload + kLpcmHeader_bytes > end) return false;
        uint8_t& format = pack[payload + 5];  // quantisation, rate, channels - 1
        // Stereo is stored as 1; the upper five bits stay.
        format = static_cast<uint8_t>((format & 0xF8) | ((channels - 1) & 0x07));
      }
    }
    at = end;
  }
  return at == kDvdPack_bytes;
}

}  // namespace dvdv
