// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A sysfs tree made by the tests: block devices srN whose "device" link points at a SCSI
// device directory named host:channel:target:lun, holding the attributes the kernel keeps for
// it (type, and the INQUIRY strings vendor, model, rev with their blank padding).

#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

struct FakeDrive {
  std::string block;    // "sr0"
  std::string address;  // directory name of the SCSI device, "1:0:2:0"
  std::string type;     // peripheral device type, "5" for CD/DVD
  std::string vendor, model, rev;
  bool addressByClassEntry = false;  // only device/scsi_device/H:C:T:L names the address
};

inline void AddFakeDrive(const std::filesystem::path& root, const FakeDrive& d) {
  namespace fs = std::filesystem;
  auto write = [](const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  };
  const fs::path scsiDevice = root / "devices/pci0000:00/host/target" /
                              (d.addressByClassEntry ? "device-" + d.block : d.address);
  write(scsiDevice / "type", d.type + "\n");
  write(scsiDevice / "vendor", d.vendor + "\n");
  write(scsiDevice / "model", d.model + "\n");
  write(scsiDevice / "rev", d.rev + "\n");
  if (d.addressByClassEntry) fs::create_directories(scsiDevice / "scsi_device" / d.address);
  const fs::path block = root / "class/block" / d.block;
  fs::create_directories(block);
  fs::create_directory_symlink(scsiDevice, block / "device");
}

}  // namespace testing_support
