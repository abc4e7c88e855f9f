// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The simple audio play pointer file (AUDIO_PP.IFO): every track of every title set with its
// times, format and absolute disc sectors, for players that read nothing else.

#include <cstdint>
#include <vector>

#include "dvda/TrackPlacement.h"

namespace dvda {

// The 16,384-byte block (the file holds it eight times); empty when the tracks of all title
// sets together do not fit into it. `codes` are the title sets' formats in order (a title set
// beyond them is 44.1 kHz 16-bit stereo).
std::vector<uint8_t> BuildSappBlock(const std::vector<TitleSetTracks>& titleSets,
                                    const std::vector<FormatCodes>& codes);

}  // namespace dvda
