// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The CD player's medium: the selected drive read through the drive kit's reading backend (the
// same table of contents and sectors as the grab), with the tray of a CD image drive simulated
// by the kit's image tray and the tray of an optical drive moved by the CD-ROM ioctls.

#include <memory>
#include <string>

#include "platform/CdAudioMedium.h"

namespace rip {

// A medium for a device node (an optical drive) or a CUE sheet (a CD image drive); null when
// the name names neither, or the kit cannot open it.
std::shared_ptr<platform::CdAudioMedium> OpenCdPlayerMedium(const std::string& name,
                                                            int imageTrayClose_ms);

}  // namespace rip
