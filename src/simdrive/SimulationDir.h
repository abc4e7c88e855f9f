// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run directory of merivox-simdrive, which the preloaded library reads: the drives' specs,
// their shared state files and their sysfs entries (class/block/srN and the SCSI device each
// links to, with type 5 and the INQUIRY strings).

#include <string>
#include <vector>

#include "simdrive/DriveSpec.h"

namespace simdrive {

// Fills `dir` for the drives, in order; false with *error when a drive cannot be set up (a
// CUE sheet that cannot be read, a backing file that cannot be created).
bool WriteSimulationDir(const std::string& dir, const std::vector<DriveSpec>& drives,
                        std::string* error);

// What each drive of the run was left like (MmcDrive::Summary), in order.
std::vector<std::string> DriveSummaries(const std::string& dir, std::size_t drives);

}  // namespace simdrive
