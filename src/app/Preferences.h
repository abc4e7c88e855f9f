// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's choices that the program keeps between runs, in the settings of organisation
// "Tarnwell", application "Merivox": whether a burn reads the written disc back and compares it
// with the compilation (the DVD-Audio menu's "Verify after burning", off at first), and the
// DVD-Video zone it adds.

#include "dvdv/VideoZoneOptions.h"

namespace app {

bool LoadVerifyAfterBurning();
void SaveVerifyAfterBurning(bool on);
// The DVD-Video zone a burn adds (the DVD-Audio menu's "Also playable on DVD-Video players", off
// at first; LPCM and PAL when first turned on).
dvdv::ZoneOptions LoadVideoZone();
void SaveVideoZone(const dvdv::ZoneOptions& zone);

}  // namespace app
