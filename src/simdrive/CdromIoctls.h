// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ioctls of a simulated /dev/srN: SG_IO and CDROM_SEND_PACKET hand their command to the
// drive as they are; the CD-ROM ioctls become the MMC commands the kernel's CD-ROM driver
// sends for them, with its rules (who may eject, what the lock does); the SCSI generic
// identification ioctls answer from the drive's place. Anything else fails with ENOTTY, logged.

#include <string>

#include "simdrive/CommandLog.h"
#include "simdrive/MmcDrive.h"

namespace simdrive {

// The ioctl's result as the C library returns it (-1 with errno set on failure).
// `runDir` is the run's directory, where the drive's open descriptions are counted.
int DriveIoctl(MmcDrive& drive, unsigned long request, void* arg, CommandLog* log,
               const std::string& runDir);

}  // namespace simdrive
