// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One discovered CD/DVD drive, copied by value wherever a drive is needed.

#include <cstdint>
#include <string>

#include "kit/Drive.h"

namespace devices {

struct DeviceEntry {
  // Where the drive lives: the device node ("/dev/sr0") or the image file of an image drive.
  std::string drive;
  // Vendor identification, one blank, product identification, each without trailing blanks.
  std::string name;
  // SCSI address, what the kit needs to open the drive again.
  std::uint8_t port = 0;
  std::uint8_t bus = 0;
  std::uint8_t target = 0;
  std::uint8_t lun = 0;

  // The address as the kit takes it to find or open the drive.
  kit::DriveAddress Address() const { return {port, bus, target, lun}; }

  // The drive selector's text for this entry: drive, two blanks, name.
  std::string SelectorText() const { return drive + "  " + name; }
};

}  // namespace devices
