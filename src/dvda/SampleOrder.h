// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The order of sample bytes between WAV audio (little-endian samples, interleaved) and pack
// audio: the packer stores with it, the reader of discs restores with it. 16-bit samples are
// stored big-endian. 20- and 24-bit samples travel in groups of two sample frames: first the
// high and middle byte of each of the group's samples (a big-endian 16-bit word each), then the
// rest of the same samples in the same order, as DVD-Audio players decode them: at 24 bits
// their low bytes, at 20 bits their low four bits, two samples to a byte (the earlier sample in
// the high half). A 20-bit sample in a WAV file fills three bytes, its low four bits zero.

#include <cstddef>
#include <cstdint>

namespace dvda {

// Copies `bytes` of 16-bit samples, swapping the two bytes of each. An odd last byte is copied
// as it is. This runs over every byte of the audio: with AVX2 it swaps 32 bytes in one shuffle.
void CopySwapped16(uint8_t* to, const uint8_t* from, size_t bytes);

// 24-bit audio into pack order and back, `bytes` a whole number of sample groups (two frames
// of `channels` channels, 1 or 2). These run over every byte of the audio too: on processors
// with SSSE3 four groups of stereo (eight of mono) are shuffled at a time.
void CopyToPackOrder24(uint8_t* to, const uint8_t* from, size_t bytes, uint32_t channels);
void CopyFromPackOrder24(uint8_t* to, const uint8_t* from, size_t bytes, uint32_t channels);

// 20-bit audio into pack order and back. `bytes` counts the WAV side (a whole number of sample
// groups, three bytes a sample); the pack side takes five sixths of it.
void CopyToPackOrder20(uint8_t* to, const uint8_t* from, size_t bytes, uint32_t channels);
void CopyFromPackOrder20(uint8_t* to, const uint8_t* from, size_t bytes, uint32_t channels);

// Copies `bytes` of WAV audio into pack order. `bytes` is a whole number of sample groups
// (two frames) at 20 and 24 bits; at 16 bits any even count.
inline void CopyToPackOrder(uint8_t* to, const uint8_t* from, size_t bytes, uint32_t bitsPerSample,
                            uint32_t channels) {
  if (bitsPerSample == 16)
    CopySwapped16(to, from, bytes);
  else if (bitsPerSample == 20)
    CopyToPackOrder20(to, from, bytes, channels);
  else
    CopyToPackOrder24(to, from, bytes, channels);
}

// The reverse: pack audio back into WAV order (`bytes` again counts the WAV side).
inline void CopyFromPackOrder(uint8_t* to, const uint8_t* from, size_t bytes,
                              uint32_t bitsPerSample, uint32_t channels) {
  if (bitsPerSample == 16)
    CopySwapped16(to, from, bytes);
  else if (bitsPerSample == 20)
    CopyFromPackOrder20(to, from, bytes, channels);
  else
    CopyFromPackOrder24(to, from, bytes, channels);
}

}  // namespace dvda
