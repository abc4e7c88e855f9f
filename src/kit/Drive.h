// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the kit knows of one drive: its kind, its SCSI address, where it lives and its INQUIRY
// identification. The kit builds the list of drives at start-up and keeps it until shut-down.

#include <cstdint>
#include <string>

namespace kit {

enum class DriveKind {
  Optical,   // a real drive, /dev/srN
  CdImage,   // an audio-CD image: a CUE sheet and its data file, read through libcdio
  DvdImage,  // an output image file that the burning operations write like a blank disc
};

struct DriveAddress {
  std::uint8_t port = 0;  // host adapter
  std::uint8_t bus = 0;   // channel
  std::uint8_t target = 0;
  std::uint8_t lun = 0;

  bool operator==(const DriveAddress&) const = default;
};

struct DriveDescriptor {
  DriveKind kind = DriveKind::Optical;
  DriveAddress address;
  std::string path;  // device node ("/dev/sr0") or image file
  // INQUIRY identification as the drive reports it: blank-padded to 8, 16 and 4 characters.
  std::string vendor;
  std::string product;
  std::string revision;
};

// Pads or cuts text to width characters, as INQUIRY's fixed fields hold it.
std::string InquiryField(const std::string& text, std::size_t width);

}  // namespace kit
