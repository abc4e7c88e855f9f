// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One track of the compilation: a grabbed track (its number on its CD, the WAV file the grab
// thread wrote for it in the working directory, its audio size), or one of the user's own audio
// files (or a track of an album's CUE sheet: a range of frames of one file), with its format and
// tags. A plain value: the Compilation that holds it owns a grabbed track's file and deletes it
// when it frees the record; the user's own files are never deleted.

#include <cstdint>
#include <string>

#include "dvda/input/SourceFormat.h"

namespace compilation {

struct TrackFile {
  // 1-based position of the track in its CD's table of contents ("Track %02i").
  std::uint32_t number = 0;
  // Full path of the track's WAV file.
  std::string path;
  // Audio size in bytes, as the grab page computes it from the table of contents (or as the
  // file's header gives it).
  std::uint64_t size = 0;

  // The user's own file (added from the file system, or named on the command line): it belongs to
  // the user, and the compilation never deletes it.
  bool userFile = false;
  // The audio's format: a CD's for a grabbed track.
  dvda::SourceFormat format{2, 44100, 16};
  // The file's container ("WAV", "FLAC", ...), empty for a grabbed track.
  std::string container{};
  // Title and artist from the file's tags or its CUE sheet, where it has them.
  dvda::SourceTags tags{};
  // For a track of an album's CUE sheet: its frames of `path`, the sheet, and the album's title
  // as the sheet gives it.
  dvda::FrameRange range{};
  std::string cueSheet{};
  std::string albumTitle{};

  // A grabbed track's damage: sectors the rip could not read (silence in the file), and whether
  // its copies differed when it was read twice.
  std::uint32_t silenced_sectors = 0;
  bool unstable = false;
  bool Damaged() const { return silenced_sectors > 0 || unstable; }

  friend bool operator==(const TrackFile&, const TrackFile&) = default;
};

}  // namespace compilation
