// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The disc image of a DVD-Audio file set: VIDEO_TS empty, AUDIO_TS holding the set's files in
// its disc order (so that the data lie where the set's sector map expects them), the volume
// label of every Merivox disc. One builder for every image of a file set: the authored files
// of `merivox-cli image` and the streamed files of a burn.

#include <ctime>

#include "dvda/FileSet.h"
#include "kit/ImageHandle.h"
#include "kit/Status.h"

namespace kit {

// The disc's volume label: 14 characters.
inline constexpr const char* kDiscVolumeLabel = "MERIVOX_DVDA_1";

// Adds the set's files to `image` (a fresh handle) in order and builds it, dated
// `recordingTime` (0: now). Fails naming the file when a file on disk cannot be opened.
Status BuildFileSetImage(const dvda::FileSet& files, std::time_t recordingTime, ImageHandle* image);

}  // namespace kit
