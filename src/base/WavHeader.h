// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The RIFF WAVE header: the canonical 44-byte layout the ripper writes (PCM, little-endian
// fields) with the offsets of its fields, the chunk layout a reader walks in other files, and
// the writer of the canonical header.

#include <array>
#include <cstddef>
#include <cstdint>

namespace base::wav {

inline constexpr std::size_t kCanonicalHeader_bytes = 44;

// Offsets within the canonical header.
inline constexpr std::size_t kRiffTag = 0;     // "RIFF"
inline constexpr std::size_t kRiffSize = 4;    // bytes after this field
inline constexpr std::size_t kWaveFmtTag = 8;  // "WAVEfmt" (the blank of "fmt " not checked)
inline constexpr std::size_t kWaveFmtTag_bytes = 7;
inline constexpr std::size_t kFirstChunk = 12;  // the "fmt " chunk
inline constexpr std::size_t kFmtChunkLength = 16;
inline constexpr std::size_t kFormatCode = 20;
inline constexpr std::size_t kChannels = 22;
inline constexpr std::size_t kSampleRate = 24;
inline constexpr std::size_t kByteRate = 28;
inline constexpr std::size_t kBlockAlign = 32;
inline constexpr std::size_t kBitsPerSample = 34;
inline constexpr std::size_t kDataTag = 36;  // "data"
inline constexpr std::size_t kDataSize = 40;

// A chunk: 4-byte tag, 4-byte length, the body, one pad byte when the length is odd.
inline constexpr std::size_t kChunkHeader_bytes = 8;
inline constexpr std::uint32_t kCanonicalFmtChunkLength = 16;
// Offsets of the fields within the body of a "fmt " chunk.
inline constexpr std::size_t kFmtChannels = 2;
inline constexpr std::size_t kFmtSampleRate = 4;
inline constexpr std::size_t kFmtBlockAlign = 12;
inline constexpr std::size_t kFmtBitsPerSample = 14;
inline constexpr std::size_t kFmtMinimum_bytes = 16;

inline constexpr std::uint16_t kFormatPcm = 1;

}  // namespace base::wav

namespace base {

// What the "fmt " chunk says; the default is a CD's audio.
struct WavFormat {
  std::uint16_t channels = 2;
  std::uint32_t sampleRate = 44100;
  std::uint16_t bitsPerSample = 16;
  std::uint16_t formatCode = wav::kFormatPcm;
};

// The canonical header of a file of data_bytes audio bytes; the byte rate and block align follow
// from the format.
std::array<std::uint8_t, wav::kCanonicalHeader_bytes> MakeWavHeader(std::uint32_t data_bytes,
                                                                    const WavFormat& format = {});

}  // namespace base
