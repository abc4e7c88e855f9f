// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Emitters of the ISO 9660 structures of the image's bridge view: the primary volume
// descriptor, the set terminator, directory records and path table records.

#include <cstdint>
#include <string_view>

#include "kit/udf/UdfDescriptors.h"

namespace kit::udf {

struct IsoVolumeFields {
  std::string_view volumeLabel;
  uint32_t volume_sectors = 0;
  uint32_t pathTable_bytes = 0;
  uint32_t pathTableLSector = 0;  // little-endian path table
  uint32_t pathTableMSector = 0;  // big-endian path table
  uint32_t rootSector = 0;
  uint32_t root_bytes = 0;
  ImageTime time;
};

void PutIsoPrimaryVolumeDescriptor(uint8_t* sector, const IsoVolumeFields& fields);
void PutIsoSetTerminator(uint8_t* sector);

// Bytes of a directory record whose identifier has `identifier_bytes` bytes (even length).
uint32_t IsoDirectoryRecord_bytes(size_t identifier_bytes);
// Writes one directory record; `identifier` is "\0" for "." and "\1" for "..". Returns its bytes.
uint32_t PutIsoDirectoryRecord(uint8_t* out, std::string_view identifier, uint32_t sector,
                               uint32_t bytes, bool directory, const ImageTime& time);

uint32_t IsoPathTableRecord_bytes(size_t identifier_bytes);
// Writes one path table record, little-endian (L table) or big-endian (M table).
uint32_t PutIsoPathTableRecord(uint8_t* out, std::string_view identifier, uint32_t sector,
                               uint16_t parentNumber, bool bigEndian);

}  // namespace kit::udf
