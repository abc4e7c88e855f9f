// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One title of the DVD-Video zone: a group's tracks played one after the other under the
// group's still picture, encoded with libavcodec (MPEG-2 video, LPCM or AC-3 audio) and muxed
// with libavformat's DVD program-stream muxer into one file, which the DVD-Video structure is
// then built from.
//
// The picture is encoded once, as one group of pictures (an I-picture and P-pictures that
// repeat it), and that group's packets are written again and again with new time stamps: the
// video costs next to nothing to encode however long the title plays. A new group of pictures
// starts at the video frame nearest to each track's start, so that each chapter (which starts
// at a group of pictures) begins within one frame of its track.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dvdv/StillPicture.h"
#include "dvdv/VideoZoneOptions.h"

namespace dvda {
class WavSource;
}

namespace dvdv {

struct EncodedTitle {
  // The video frame each track starts at, the first 0; and the title's frame count.
  std::vector<uint64_t> chapter_frames;
  uint64_t frames = 0;
  uint64_t bytes = 0;  // of the program-stream file
};

// Called now and then with the zone-rate sample frames encoded so far.
using EncodeProgress = std::function<void(uint64_t framesDone)>;

// Writes the title of `tracks` (opened sources of one format) to `path`. Fails with `error` set;
// stops when `abort` becomes true.
bool EncodeTitle(const std::vector<dvda::WavSource*>& tracks, const ZoneOptions& options,
                 const Picture& still, const std::string& path, const std::atomic<bool>& abort,
                 const EncodeProgress& progress, EncodedTitle* title, std::string* error);

}  // namespace dvdv
