// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes an audio-CD image as a CUE sheet and one BIN data file of raw 2352-byte sectors (the
// form CD image drives read): for the demo disc and for the tests' disc fixtures.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/Status.h"

namespace kit {

struct CdImageTrack {
  bool audio = true;          // AUDIO, or a MODE1/2352 data track
  std::uint32_t sectors = 0;  // length in 2352-byte sectors
  // Fills sector `index` (from 0) of the track; null: silence (zero bytes).
  std::function<void(std::uint32_t index, std::uint8_t* sector)> fill;
};

// Writes cuePath, whose name ends in ".cue", and beside it the BIN named like it with ".bin"
// (CueDataFilePath). Tracks follow each other without gaps, the first at sector 0. Both files
// are put in place only when both are complete; `cancelled`, asked between sectors, stops the
// writing with kErrorCancelled and leaves what was there before.
Status WriteCdImage(const std::string& cuePath, const std::vector<CdImageTrack>& tracks,
                    const std::function<bool()>& cancelled = {});

}  // namespace kit
