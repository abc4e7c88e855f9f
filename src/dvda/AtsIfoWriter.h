// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The audio title set information (ATS_nn_0.IFO, identical backup ATS_nn_0.BUP): one title
// playing the group's tracks in order, with each track's times and packs.

#include <cstdint>
#include <string>
#include <vector>

#include "dvda/TrackPlacement.h"

namespace dvda {

// The 6144 bytes of the file for 1..99 tracks (empty for any other count).
std::vector<uint8_t> BuildAtsIfo(const TitleSetTracks& tracks, FormatCodes codes);

}  // namespace dvda
