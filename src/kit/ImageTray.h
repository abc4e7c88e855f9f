// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The simulated trays of the CD image drives, by image path. The CD player opens and closes
// them; while one is open the drive holds no disc for the kit either (no table of contents, no
// audio). Like a real tray it stays where it was left, whichever object moved it.

#include <string>

namespace kit {

bool ImageTrayOpen(const std::string& imagePath);
void SetImageTrayOpen(const std::string& imagePath, bool open);

}  // namespace kit
