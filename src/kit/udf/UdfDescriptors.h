// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Emitters of the UDF 1.02 / ECMA-167 descriptors. Each writes one descriptor into a zeroed
// 2048-byte sector buffer and finishes its tag (checksum and CRC) for the given tag location.

#include <cstdint>
#include <string_view>

namespace kit::udf {

// A moment in UTC, as recorded in every timestamp of the image.
struct ImageTime {
  int year = 2000;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// CRC of ECMA-167 7.2.6 (CRC-ITU-T, polynomial x^16 + x^12 + x^5 + 1, initial value 0).
uint16_t Crc16(const uint8_t* data, size_t bytes);

// A long allocation descriptor's target: a partition-relative block and the extent's bytes.
struct LongAd {
  uint32_t bytes = 0;
  uint32_t block = 0;
};

void PutBeginningExtendedArea(uint8_t* sector);    // "BEA01"
void PutNsr02(uint8_t* sector);                    // "NSR02"
void PutTerminatingExtendedArea(uint8_t* sector);  // "TEA01"

struct VolumeIds {
  std::string_view volumeLabel;  // volume, logical volume and file set identifier
  std::string_view volumeSetId;  // starts with 16 hex digits, unique per image
  ImageTime time;
};

void PutPrimaryVolumeDescriptor(uint8_t* sector, uint32_t location, uint32_t sequenceNumber,
                                const VolumeIds& ids);
void PutImplementationUseVolumeDescriptor(uint8_t* sector, uint32_t location,
                                          uint32_t sequenceNumber, const VolumeIds& ids);
void PutPartitionDescriptor(uint8_t* sector, uint32_t location, uint32_t sequenceNumber,
                            uint32_t startSector, uint32_t length_blocks);
void PutLogicalVolumeDescriptor(uint8_t* sector, uint32_t location, uint32_t sequenceNumber,
                                const VolumeIds& ids, LongAd fileSet, uint32_t integritySector,
                                uint32_t integrity_sectors);
void PutUnallocatedSpaceDescriptor(uint8_t* sector, uint32_t location, uint32_t sequenceNumber);
void PutTerminatingDescriptor(uint8_t* sector, uint32_t location);
void PutAnchorVolumeDescriptorPointer(uint8_t* sector, uint32_t location, uint32_t mainVdsSector,
                                      uint32_t reserveVdsSector, uint32_t vds_bytes);

struct IntegrityCounts {
  uint64_t nextUniqueId = 16;
  uint32_t partition_blocks = 0;
  uint32_t files = 0;
  uint32_t directories = 0;
};
void PutLogicalVolumeIntegrityDescriptor(uint8_t* sector, uint32_t location, const ImageTime& time,
                                         const IntegrityCounts& counts);

void PutFileSetDescriptor(uint8_t* sector, uint32_t block, const VolumeIds& ids, LongAd root);

// A file entry with one short allocation descriptor (none for an empty extent).
struct FileEntryFields {
  bool directory = false;
  uint64_t information_bytes = 0;
  uint32_t dataBlock = 0;  // partition-relative block of the extent
  uint16_t linkCount = 1;
  uint64_t uniqueId = 0;
  ImageTime time;
};
void PutFileEntry(uint8_t* sector, uint32_t block, const FileEntryFields& fields);

// Bytes of a file identifier descriptor for a name of `nameChars` characters (0 for the parent).
uint32_t FileIdentifier_bytes(size_t nameChars);
// Writes one file identifier descriptor at `out` (which may cross a sector boundary of the
// directory's data); `block` is the partition-relative block the descriptor starts in.
// Returns the bytes written.
uint32_t PutFileIdentifier(uint8_t* out, uint32_t block, std::string_view name,
                           uint8_t characteristics, LongAd icb);

}  // namespace kit::udf
