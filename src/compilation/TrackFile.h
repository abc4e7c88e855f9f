// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One grabbed track of the compilation: its number on its CD, the WAV file the grab thread wrote
// for it in the working directory, and its audio size. A plain value: the Compilation that holds
// it owns the file and deletes it when it frees the record.

#include <cstdint>
#include <string>

namespace compilation {

struct TrackFile {
  // 1-based position of the track in its CD's table of contents ("Track %02i").
  std::uint32_t number = 0;
  // Full path of the track's WAV file.
  std::string path;
  // Audio size in bytes, as the grab page computes it from the table of contents.
  std::uint32_t size = 0;

  friend bool operator==(const TrackFile&, const TrackFile&) = default;
};

}  // namespace compilation
