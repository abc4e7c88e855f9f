// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A disc's audio compared with the WAV files it was made from, track by track, and the whole
// of a disc's audio read and checked. Both read the title sets in order, at constant memory,
// with progress and a stop flag.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dvda/input/SourceFormat.h"
#include "dvda/read/FileSetReader.h"

namespace dvda {

struct TrackVerdict {
  uint32_t group = 0;  // 1..9
  uint32_t track = 0;  // within its group, from 1
  std::string wavPath;
  bool identical = false;
  // Whether audio was compared: false for a track the disc lacks, a track without a WAV file
  // and a WAV file that cannot be read.
  bool compared = false;
  // Where the disc's track and the WAV's audio first differ, in bytes of audio from the
  // track's start (the shorter one's length when one is the start of the other).
  uint64_t firstDifference_bytes = 0;
  // The disc's track's audio bytes a second, which turn that place into a time (AudioTime).
  uint32_t bytesPerSecond = 176400;
  std::string note;  // why they differ, beyond a differing byte ("the WAV holds 4 more bytes")
};

struct Verification {
  std::vector<TrackVerdict> tracks;
  // Set when the comparison could not be finished: the disc is damaged or unreadable, or
  // `stopped` (the stop flag was set).
  std::string error;
  bool stopped = false;

  bool AllIdentical() const;
  // The first track that differs, or null.
  const TrackVerdict* FirstDifferent() const;
};

// done and total in audio bytes of the disc.
using ReadProgress = std::function<void(uint64_t done, uint64_t total)>;

// Where a track's audio came from: a file, or a range of its frames (a CUE sheet's track).
struct TrackSource {
  std::string path;
  FrameRange range;
};

// Compares every track of `set` with the audio of the WAV files, group by group in order.
// A file set with problems (Problems()) is not compared: its first problem is the error.
Verification VerifyAgainstWavs(const FileSetReader& set,
                               const std::vector<std::vector<std::string>>& groups,
                               const std::atomic<bool>* stop = nullptr,
                               const ReadProgress& progress = {});
Verification VerifyAgainstWavs(const FileSetReader& set,
                               const std::vector<std::vector<TrackSource>>& groups,
                               const std::atomic<bool>* stop = nullptr,
                               const ReadProgress& progress = {});

// Reads all audio of `set`, checking every pack; the first problem, or empty.
std::string CheckAllAudio(const FileSetReader& set, const std::atomic<bool>* stop = nullptr,
                          const ReadProgress& progress = {});

// A length of CD audio (2352 bytes a frame) as mm:ss.hh, in whole frames; or of audio of the
// given byte rate, in whole 75ths of a second.
std::string AudioTime(uint64_t bytes, uint32_t bytesPerSecond = 176400);

}  // namespace dvda
