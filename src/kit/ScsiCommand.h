// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A six-byte SCSI command without data sent straight to a drive through SG_IO, for the few
// requests the kernel's CD-ROM ioctls refuse while more than one program holds the drive open
// (START STOP UNIT to eject, PREVENT ALLOW MEDIUM REMOVAL to unlock).

#include <array>
#include <cstdint>

namespace kit {

// Whether the drive open on `fd` carried out `cdb` (GOOD status, no host or driver error).
bool SendNoDataCommand(int fd, const std::array<std::uint8_t, 6>& cdb);

}  // namespace kit
