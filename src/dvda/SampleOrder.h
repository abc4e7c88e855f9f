// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The byte order of 16-bit samples between WAV audio (little-endian) and pack audio
// (big-endian): the packer stores with it, the reader of discs restores with it.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dvda {

// Copies `bytes` of 16-bit samples, swapping the two bytes of each. An odd last byte is copied
// as it is. This runs over every byte of the audio, so it works on 32 bytes at a time (vector
// extensions of GCC and Clang; SSE2 or NEON code on the usual targets).
inline void CopySwapped16(uint8_t* to, const uint8_t* from, size_t bytes) {
  using Lanes = uint16_t __attribute__((vector_size(16)));
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    Lanes a, b;
    std::memcpy(&a, from + i, 16);
    std::memcpy(&b, from + i + 16, 16);
    a = (a << 8) | (a >> 8);
    b = (b << 8) | (b >> 8);
    std::memcpy(to + i, &a, 16);
    std::memcpy(to + i + 16, &b, 16);
  }
  for (; i + 2 <= bytes; i += 2) {
    to[i] = from[i + 1];
    to[i + 1] = from[i];
  }
  if (i < bytes) to[i] = from[i];
}

}  // namespace dvda
