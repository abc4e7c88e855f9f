// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Constants of the image layout and of the UDF 1.02 (ECMA-167 3rd edition) and ISO 9660
// structures the image builder writes. The image readers of the tests use them too.

#include <cstdint>

namespace kit::udf {

inline constexpr uint32_t kSector_bytes = 2048;

// Where things lie on the image (absolute sector numbers).
inline constexpr uint32_t kIsoPrimaryVolumeSector = 16;  // ISO 9660 volume descriptors start here
inline constexpr uint32_t kIsoTerminatorSector = 17;
inline constexpr uint32_t kBea01Sector = 18;  // ECMA-167 volume recognition sequence
inline constexpr uint32_t kNsr02Sector = 19;
inline constexpr uint32_t kTea01Sector = 20;
inline constexpr uint32_t kMainVdsSector = 32;     // main volume descriptor sequence
inline constexpr uint32_t kReserveVdsSector = 48;  // its reserve copy
inline constexpr uint32_t kVdsExtent_sectors = 16;
inline constexpr uint32_t kIntegritySector = 64;  // logical volume integrity + terminator
inline constexpr uint32_t kIsoTablesSector = 66;  // ISO 9660 path tables, then its directories
inline constexpr uint32_t kAnchorSector = 256;    // first anchor; the second is the last sector
inline constexpr uint32_t kPartitionStartSector = 257;
// The first file's data: the DVD-Audio play pointer file records absolute sectors on this basis.
inline constexpr uint32_t kFirstFileSector = 281;

// A file is one extent: a short allocation descriptor holds at most 2^30 - 1 bytes, and an extent
// that is not a file's last must be whole blocks (OSTA UDF 1.02, 2.3.10).
inline constexpr uint64_t kMaxFile_bytes = 0x3FFFF800;  // 1,073,739,776
// A dual-layer DVD+R holds 4,173,824 sectors; no larger image can be written.
inline constexpr uint32_t kMaxImage_sectors = 4173824;
// Names are ISO 9660 level 2 identifiers as well: at most 30 characters (the ";1" excluded).
inline constexpr uint32_t kMaxNameChars = 30;

// ECMA-167 descriptor tag identifiers (3/7.2.1, 4/7.2.1).
enum class TagId : uint16_t {
  PrimaryVolume = 1,
  AnchorVolumePointer = 2,
  ImplementationUseVolume = 4,
  Partition = 5,
  LogicalVolume = 6,
  UnallocatedSpace = 7,
  Terminating = 8,
  LogicalVolumeIntegrity = 9,
  FileSet = 256,
  FileIdentifier = 257,
  FileEntry = 261,
};

// Descriptor version 2: the NSR02 structures of UDF 1.02.
inline constexpr uint16_t kDescriptorVersion = 2;
inline constexpr uint16_t kUdfRevision = 0x0102;

// ICB tag file types (ECMA-167 4/14.6.6).
inline constexpr uint8_t kFileTypeDirectory = 4;
inline constexpr uint8_t kFileTypeRegular = 5;

// File identifier characteristics (ECMA-167 4/14.4.3).
inline constexpr uint8_t kFidDirectory = 0x02;
inline constexpr uint8_t kFidParent = 0x08;

}  // namespace kit::udf
