// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The grab page's record of one listed audio track. The page keeps one per row of its track
// list, in row order; the rip works on copies and fills in their WAV paths.

#include <cstdint>
#include <string>

#include "kit/StarBurn.h"

namespace rip {

struct TrackInfo {
  // The track's position in the disc's table of contents, from 1 (data tracks count too).
  uint32_t trackNumber = 0;
  // The track's title and performer from the disc's CD-Text (or an image's CUE sheet); empty
  // when the disc names none.
  std::string title, performer;
  // The WAV file written for the track; empty in the page's own records.
  std::string wavPath;
  // Start and end as the table of contents gives them (minute, second, frame 0..74).
  uint8_t startMinute = 0, startSecond = 0, startFrame = 0;
  uint8_t endMinute = 0, endSecond = 0, endFrame = 0;
  // The track's length in frames (its sector count: last + 1 - first), and the same as
  // minutes, seconds and hundredths.
  uint32_t length_frames = 0;
  uint32_t length_minutes = 0, length_seconds = 0, length_hundredths = 0;
  // (end sector - start sector) x the track's block size, in bytes.
  uint32_t size = 0;
  // The system's error number when the rip of this track failed on its file (a full disk), so
  // that the command-line tool can say why; 0 otherwise.
  uint32_t grabSystemError = 0;
  // What the rip read for the track (silenced sectors, checksums, ...), once it is ripped.
  kit::GrabReport grab;
};

// Page time values, in hundredths of a second: minutes x 6000 + seconds x 100 + hundredths. A
// table-of-contents time's frame is converted to hundredths (x 100 / 75).
inline int32_t PageTime(uint32_t minutes, uint32_t seconds, uint32_t hundredths) {
  return static_cast<int32_t>(minutes * 6000 + seconds * 100 + hundredths);
}
inline int32_t StartTime(const TrackInfo& t) {
  return PageTime(t.startMinute, t.startSecond, t.startFrame * 100u / 75u);
}
// The start of the track's last sector.
inline int32_t EndTime(const TrackInfo& t) {
  return PageTime(t.endMinute, t.endSecond, t.endFrame * 100u / 75u);
}

}  // namespace rip
