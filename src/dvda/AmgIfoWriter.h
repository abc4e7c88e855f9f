// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The audio manager information (AUDIO_TS.IFO, identical backup AUDIO_TS.BUP): the title sets
// with their track counts, playing times and first sectors.

#include <cstdint>
#include <vector>

#include "dvda/TrackPlacement.h"

namespace dvda {

// The 6144 bytes of the file for 1..9 title sets of 1..99 tracks (empty otherwise).
std::vector<uint8_t> BuildAmgIfo(const std::vector<TitleSetTracks>& titleSets);

}  // namespace dvda
