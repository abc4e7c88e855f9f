// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rip's remembered settings: each drive's read offset correction, keyed by the drive's
// vendor, product and revision (a drive model's offset is a property of the model).

#include <string>

namespace rip {

int LoadReadOffset(const std::string& vendor, const std::string& product,
                   const std::string& revision);
void SaveReadOffset(const std::string& vendor, const std::string& product,
                    const std::string& revision, int samples);

}  // namespace rip
