// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The disc image of a DVD-Audio file set: AUDIO_TS holding the set's files in its disc order (so
// that the data lie where the set's sector map expects them), VIDEO_TS empty unless files are
// added to it, the volume label of every Merivox disc. One builder for every image of a file
// set: the authored files of `merivox-cli image` and the streamed files of a burn. The kit
// builds the image from a neutral list of files; this is where a file set becomes that list.

#include <ctime>
#include <vector>

#include "dvda/FileSet.h"
#include "dvdv/VideoZoneJob.h"
#include "kit/ImageHandle.h"
#include "kit/Status.h"

namespace burn {

// The disc's volume label: 14 characters.
inline constexpr const char* kDiscVolumeLabel = "MERIVOX_DVDA_1";

// The set's files as the image lists them, under AUDIO_TS in the set's order.
std::vector<kit::ImageFile> ImageFilesOf(const dvda::FileSet& files);

// A DVD-Video zone's files as the image lists them, under VIDEO_TS in their disc order: after the
// set's files, so that the set lies where it lies without the zone.
std::vector<kit::ImageFile> ImageFilesOf(const std::vector<dvdv::ZoneFile>& zone);

// Adds `files` to `image` (a fresh handle) in order and builds it, dated `recordingTime` (0:
// now). Fails naming the file when a file on disk cannot be opened, or when there is none.
kit::Status BuildDiscImage(const std::vector<kit::ImageFile>& files, std::time_t recordingTime,
                           kit::ImageHandle* image);

// BuildDiscImage of the set's files alone.
kit::Status BuildFileSetImage(const dvda::FileSet& files, std::time_t recordingTime,
                              kit::ImageHandle* image);

}  // namespace burn
