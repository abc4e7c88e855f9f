// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Discovery of optical drives from sysfs: every block device srN whose SCSI device has the
// peripheral type 5 (CD/DVD), with its address (the host:channel:target:lun of the SCSI device)
// and the INQUIRY identification the kernel keeps for it (vendor, model, rev).

#include <optional>
#include <string>
#include <vector>

#include "kit/Drive.h"

namespace kit {

// Drives below root ("/sys" on a real system), ordered by N of srN. Entries that cannot be
// read completely (no address, another device type) are left out.
std::vector<DriveDescriptor> FindOpticalDrives(const std::string& root);

// "1:0:2:0" -> {1, 0, 2, 0}; nullopt for anything else (also for a part above 255).
std::optional<DriveAddress> ParseScsiAddress(const std::string& text);

}  // namespace kit
