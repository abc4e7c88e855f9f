// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/SampleOrder.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace dvda {

namespace {

// Twelve bytes at a time: one stereo group (2 frames × 2 samples) or two mono groups (2 × 2
// samples). Input byte i of a sample is its low (0), middle (1) or high (2) byte.
// Stereo: samples s0..s3 -> hi/mid of s0..s3, then lo of s0..s3.
constexpr uint8_t kToStereo[12] = {2, 1, 5, 4, 8, 7, 11, 10, 0, 3, 6, 9};
// Mono: per group of samples s0, s1 -> hi/mid of s0, s1, then lo of s0, s1.
constexpr uint8_t kToMono[12] = {2, 1, 5, 4, 0, 3, 8, 7, 11, 10, 6, 9};
constexpr uint8_t kFromStereo[12] = {8, 1, 0, 9, 3, 2, 10, 5, 4, 11, 7, 6};
constexpr uint8_t kFromMono[12] = {4, 1, 0, 5, 3, 2, 10, 7, 6, 11, 9, 8};

// Moves each 12-byte block by the table; a trailing mono group of 6 bytes on its own.
void PermuteScalar(uint8_t* to, const uint8_t* from, size_t bytes, const uint8_t* table,
                   size_t at) {
  for (; at + 12 <= bytes; at += 12)
    for (size_t i = 0; i < 12; ++i) to[at + i] = from[at + table[i]];
  if (at + 6 <= bytes)  // one mono group: the table's first half works on it alone
    for (size_t i = 0; i < 6; ++i) to[at + i] = from[at + table[i]];
}

#if defined(__x86_64__) || defined(__i386__)
// One shuffle per 12 bytes; the 16-byte loads and stores run 4 bytes past the block, so the
// last blocks are left to the scalar loop. Returns where it stopped.
__attribute__((target("ssse3"))) size_t PermuteSsse3(uint8_t* to, const uint8_t* from, size_t bytes,
                                                     const uint8_t* table) {
  alignas(16) uint8_t order[16];
  for (int i = 0; i < 16; ++i) order[i] = i < 12 ? table[i] : 12;
  const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(order));
  size_t at = 0;
  for (; at + 16 <= bytes; at += 12) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
    // Its last 4 bytes are the next block's to write.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), _mm_shuffle_epi8(v, mask));
  }
  return at;
}

const bool kHaveSsse3 = __builtin_cpu_supports("ssse3");
#endif

void Permute(uint8_t* to, const uint8_t* from, size_t bytes, const uint8_t* table) {
  size_t at = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (kHaveSsse3) at = PermuteSsse3(to, from, bytes, table);
#endif
  PermuteScalar(to, from, bytes, table, at);
}

// One sample group of 20-bit audio, `kChannels` channels: 2 × kChannels samples of three WAV
// bytes each (low, middle, high; the low byte's bits at its top) become their high and middle
// bytes, then one byte per two samples with their low four bits.
template <uint32_t kChannels>
void ToPackOrder20(uint8_t* to, const uint8_t* from, size_t bytes) {
  constexpr size_t kSamples = 2 * kChannels;
  for (size_t at = 0; at + 3 * kSamples <= bytes; at += 3 * kSamples, from += 3 * kSamples) {
    for (size_t i = 0; i < kSamples; ++i) {
      to[2 * i] = from[3 * i + 2];
      to[2 * i + 1] = from[3 * i + 1];
    }
    for (size_t k = 0; k < kChannels; ++k)
      to[2 * kSamples + k] = static_cast<uint8_t>((from[6 * k] & 0xF0) | (from[6 * k + 3] >> 4));
    to += 5 * kChannels;
  }
}

template <uint32_t kChannels>
void FromPackOrder20(uint8_t* to, const uint8_t* from, size_t bytes) {
  constexpr size_t kSamples = 2 * kChannels;
  for (size_t at = 0; at + 3 * kSamples <= bytes; at += 3 * kSamples, to += 3 * kSamples) {
    for (size_t i = 0; i < kSamples; ++i) {
      const uint8_t low = from[2 * kSamples + i / 2];
      to[3 * i] = static_cast<uint8_t>(i % 2 == 0 ? low & 0xF0 : low << 4);
      to[3 * i + 1] = from[2 * i + 1];
      to[3 * i + 2] = from[2 * i];
    }
    from += 5 * kChannels;
  }
}

// The two bytes of each 16-bit sample swapped, 32 bytes at a time (vector extensions of GCC and
// Clang: SSE2 or NEON code on the usual targets); returns where it stopped.
size_t SwapPortable16(uint8_t* to, const uint8_t* from, size_t bytes) {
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
  return i;
}

#if defined(__x86_64__) || defined(__i386__)
// One shuffle per 32 bytes.
__attribute__((target("avx2"))) size_t SwapAvx2(uint8_t* to, const uint8_t* from, size_t bytes) {
  const __m256i mask = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0,
                                        3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  size_t i = 0;
  for (; i + 32 <= bytes; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_shuffle_epi8(v, mask));
  }
  return i;
}

const bool kHaveAvx2 = __builtin_cpu_supports("avx2");
#endif

}  // namespace

void CopyToPackOrder20(uint8_t* to, const uint8_t* from, size_t bytes, uint32_t channels) {
  if (channels == 1)
    ToPackOrder20<1>(to, from, bytes);
  else
    ToPackOrder20<2>(to, from, bytes);
}

void CopyFromPackOrder20(uint8_t* to, const uint8_t* from, size_t bytes, uint32_t channels) {
  if (channels == 1)
    FromPackOrder20<1>(to, from, bytes);
  else
    FromPackOrder20<2>(to, from, bytes);
}

void CopySwapped16(uint8_t* to, const uint8_t* from, size_t bytes) {
  size_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (kHaveAvx2) i = SwapAvx2(to, from, bytes);
#endif
  i += SwapPortable16(to + i, from + i, bytes - i);
  for (; i + 2 <= bytes; i += 2) {
    to[i] = from[i + 1];
    to[i + 1] = from[i];
  }
  if (i < bytes) to[i] = from[i];
}

void CopyToPackOrder24(uint8_t* to, const uint8_t* from, size_t bytes, uint32_t channels) {
  Permute(to, from, bytes, channels == 1 ? kToMono : kToStereo);
}

void CopyFromPackOrder24(uint8_t* to, const uint8_t* from, size_t bytes, uint32_t channels) {
  Permute(to, from, bytes, channels == 1 ? kFromMono : kFromStereo);
}

}  // namespace dvda
