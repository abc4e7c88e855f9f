#pragma once
// RIFF WAVE layout as the ripper writes it: the canonical 44-byte header, little-endian.

#include <cstddef>
#include <cstdint>

namespace dvda::wav {

inline constexpr size_t kCanonicalHeaderBytes = 44;

// Offsets within the canonical header.
inline constexpr size_t kRiffTag = 0;           // "RIFF"
inline constexpr size_t kWaveFmtTag = 8;        // "WAVEfmt" (the blank of "fmt " not checked)
inline constexpr size_t kWaveFmtTagBytes = 7;
inline constexpr size_t kFirstChunk = 12;       // the "fmt " chunk
inline constexpr size_t kFmtChunkLength = 16;
inline constexpr size_t kChannels = 22;
inline constexpr size_t kSampleRate = 24;
inline constexpr size_t kBlockAlign = 32;
inline constexpr size_t kBitsPerSample = 34;
inline constexpr size_t kDataTag = 36;          // "data"
inline constexpr size_t kDataSize = 40;

// A chunk: 4-byte tag, 4-byte length, the body, one pad byte when the length is odd.
inline constexpr size_t kChunkHeaderBytes = 8;
inline constexpr uint32_t kCanonicalFmtChunkLength = 16;
// Offsets of the fields within the body of a "fmt " chunk.
inline constexpr size_t kFmtChannels = 2;
inline constexpr size_t kFmtSampleRate = 4;
inline constexpr size_t kFmtBlockAlign = 12;
inline constexpr size_t kFmtBitsPerSample = 14;
inline constexpr size_t kFmtMinimumBytes = 16;

}  // namespace dvda::wav
