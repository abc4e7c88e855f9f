// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The user's choices that the program keeps between runs, in the settings of organisation
// "Tarnwell", application "Merivox". Today one: whether a burn reads the written disc back and
// compares it with the compilation (the DVD-Audio menu's "Verify after burning", off at first).

namespace app {

bool LoadVerifyAfterBurning();
void SaveVerifyAfterBurning(bool on);

}  // namespace app
