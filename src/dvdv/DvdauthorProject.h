// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The DVD-Video structure is built by dvdauthor (from the Debian package of that name) from the
// titles' program streams: this is the description it is given, and its run. Each group is one
// title with a chapter per track; titles of one audio format share a title set. The first-play
// program starts title 1, and each title's last command starts the next one: within a title set
// directly, across title sets through a command-only menu of the video manager, which picks the
// title from a general register the title set.

#include <cstdint>
#include <string>
#include <vector>

#include "dvdv/VideoZoneOptions.h"

namespace dvdv {

struct ProjectTitle {
  std::string file;  // the program stream, a plain name in the working folder
  std::vector<uint64_t> chapter_frames;
  uint32_t titleSet = 1;  // 1-based; titles of a set are consecutive
};

// The XML project for dvdauthor, writing into `dest` (a plain name, the VIDEO_TS's parent).
std::string DvdauthorXml(const std::vector<ProjectTitle>& titles, VideoStandard standard,
                         const std::string& dest);

// A chapter start as dvdauthor reads it (seconds with three decimals, never later than the
// frame, so that the chapter falls on the group of pictures that starts there).
std::string ChapterTime(uint64_t frame, VideoStandard standard);

// Runs dvdauthor in `workDir` on `xmlName` there (no shell; its output into `logName` there).
// Fails with the last lines of its output when it fails or is not installed.
bool RunDvdauthor(const std::string& workDir, const std::string& xmlName,
                  const std::string& logName, VideoStandard standard, std::string* error);

}  // namespace dvdv
