// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The still picture a group shows while it plays: its name in large type over its track list,
// white on dark blue inside the television's title-safe area, rendered with FreeType from the
// sans-serif face fontconfig picks. The list takes the fewest columns it fits in at the largest
// size that still reads across a room (a smaller size before a second column), and a name too
// long for its column ends in an ellipsis before the track's length.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dvdv/VideoZoneOptions.h"

namespace dvdv {

struct StillLine {
  std::string text;    // UTF-8: "01  Name"
  std::string length;  // "3:25", set flush right in the line's column
};
struct StillText {
  std::string title;             // UTF-8
  std::vector<StillLine> lines;  // one per track
};

// A picture in 4:2:0: full-size luma, chroma at half width and height (BT.601 studio range).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> y, u, v;
};

// Fails (nullopt, `error` set) when no font can be found or loaded.
std::optional<Picture> RenderStill(const StillText& text, const PictureFormat& format,
                                   std::string* error);

}  // namespace dvdv
