// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes WAV files of generated music-like audio (44.1 kHz, 16-bit stereo, canonical 44-byte
// header, as the ripper writes them), streamed in blocks so that large files need little memory.

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// A chord on `root_Hz` with a short fade at both ends, `audio_bytes` long (rounded down to whole
// frames). False when the file cannot be written.
bool WriteToneWav(const std::string& path, uint64_t audio_bytes, double root_Hz);

// The same at another rate and width (16 or 24 bits, stereo, a plain PCM header).
struct ToneFormat {
  uint32_t sampleRate = 44100;
  uint16_t bitsPerSample = 16;
};
bool WriteToneWav(const std::string& path, uint64_t audio_bytes, double root_Hz, ToneFormat format);

// Groups of tone tracks for a benchmark, written as dir/discG/trackT.wav: `audio_bytes` of audio in
// all, each track one frame longer than the one before (no two the same length), each group and
// track on its own root note.
struct ToneGroups {
  std::vector<std::vector<std::string>> groups;
  std::vector<std::string> files;  // all of them, group by group
  uint64_t track_bytes = 0;        // the audio of the shortest track
  uint64_t total_bytes = 0;        // the files' sizes, headers included
};
// False when a file cannot be written; `failedPath` then names it.
bool WriteToneGroups(const std::string& dir, int groups, int tracks, uint64_t audio_bytes,
                     ToneFormat format, ToneGroups* out, std::string* failedPath);

inline constexpr uint64_t kBytesPerSecond = 176400;

}  // namespace bench
