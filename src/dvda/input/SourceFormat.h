// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a track's file holds, as its reader found it: the format of its audio, how many audio
// bytes it delivers, its container's name and its tags; and why a file was refused.

#include <cstdint>
#include <string>

namespace dvda {

// Why a track's file cannot be used, for callers that tell the user.
enum class WavOpenError {
  kNone,
  kNoPath,
  kCannotOpen,         // the file could not be opened for reading
  kNotRegularFile,     // a FIFO, a device or a directory: never waited on
  kNotWav,             // no audio container this program reads, or one without its format
  kBadFormat,          // a format whose fields contradict each other (a frame of 0 bytes, ...)
  kNotPcm,             // floating-point or compressed samples
  kUnsupportedWidth,   // not 16, 20 or 24 bits per sample (20 valid bits of 24 are 24)
  kUnsupportedRate,    // not 44.1, 48, 88.2, 96, 176.4 or 192 kHz
  kTooManyChannels,    // more than two channels
  kDataBeyondFile,     // the header claims more audio than the file holds
  kOversizedPlainWav,  // a plain RIFF file over 4 GiB: its 32-bit sizes cannot be right
  kUnknownLength,      // a stream that does not say how many frames it holds
  kDamaged,            // the audio cannot be decoded (a damaged FLAC stream)
  kOutsideFile,        // a range of frames that reaches beyond the file's audio
};

// The format a reader delivers: little-endian signed samples of two or three bytes, channels
// interleaved, as in a WAV file's data chunk. A 20-bit sample fills three bytes, its bits at the
// top and the lowest four zero.
struct SourceFormat {
  std::uint16_t channels = 0;
  std::uint32_t sampleRate = 0;
  std::uint16_t bitsPerSample = 0;  // 16, 20 or 24

  std::uint32_t Sample_bytes() const { return (std::uint32_t{bitsPerSample} + 7) / 8; }
  std::uint32_t Frame_bytes() const { return std::uint32_t{channels} * Sample_bytes(); }
  friend bool operator==(const SourceFormat&, const SourceFormat&) = default;
};

// The frames of a file that make one track: all of them, or for a track of an album's CUE sheet
// `count` frames from frame `first` (a count of 0: to the end of the file).
struct FrameRange {
  std::uint64_t first = 0;
  std::uint64_t count = 0;
  friend bool operator==(const FrameRange&, const FrameRange&) = default;
};

// Title and artist where the file carries them; empty otherwise.
struct SourceTags {
  std::string title;
  std::string artist;
  friend bool operator==(const SourceTags&, const SourceTags&) = default;
};

// The rates a title set can carry.
bool IsSupportedRate(std::uint32_t sampleRate);

}  // namespace dvda
