// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/udf/UdfDescriptors.h"

#include <cstring>

#include "kit/udf/ByteFields.h"
#include "kit/udf/UdfFormat.h"

namespace kit::udf {
namespace {

constexpr std::string_view kImplementationId = "*Merivox";
constexpr std::string_view kDomainId = "*OSTA UDF Compliant";
constexpr std::string_view kLvInfoId = "*UDF LV Info";

// Finishes the 16-byte descriptor tag (ECMA-167 3/7.2): identifier, version, serial number, CRC
// over the `descriptor_bytes` - 16 bytes after the tag, and the tag checksum over the other 15 tag
// bytes, computed last.
void FinishTag(uint8_t* d, TagId id, uint32_t location, uint32_t descriptor_bytes) {
  PutLE16(d + 0, static_cast<uint16_t>(id));  // tag identifier
  PutLE16(d + 2, kDescriptorVersion);         // descriptor version
  d[4] = 0;                                   // tag checksum, below
  d[5] = 0;                                   // reserved
  PutLE16(d + 6, 1);                          // tag serial number
  const uint32_t crc_bytes = descriptor_bytes - 16;
  PutLE16(d + 8, Crc16(d + 16, crc_bytes));           // descriptor CRC
  PutLE16(d + 10, static_cast<uint16_t>(crc_bytes));  // descriptor CRC length
  PutLE32(d + 12, location);                          // tag location
  uint8_t sum = 0;
  for (int i = 0; i < 16; ++i) {
    if (i != 4) sum = static_cast<uint8_t>(sum + d[i]);
  }
  d[4] = sum;
}

// charspec CS0 "OSTA Compressed Unicode" (OSTA UDF 1.02, 2.1.2).
void PutCharspec(uint8_t* p) {
  p[0] = 0;  // character set type CS0
  PutPadded(p + 1, 63, "OSTA Compressed Unicode", 0);
}

// dstring of `field_bytes` bytes: compression id 8, the characters, zeros, the used length last
// (OSTA UDF 1.02, 2.1.1 and ECMA-167 1/7.2.12).
void PutDstring(uint8_t* p, size_t field_bytes, std::string_view text) {
  std::memset(p, 0, field_bytes);
  if (text.empty()) return;
  const size_t chars = text.size() < field_bytes - 2 ? text.size() : field_bytes - 2;
  p[0] = 8;
  std::memcpy(p + 1, text.data(), chars);
  p[field_bytes - 1] = static_cast<uint8_t>(chars + 1);
}

// regid (ECMA-167 1/7.4) with a domain suffix: UDF revision and domain flags (UDF 2.1.5.3).
void PutDomainRegid(uint8_t* p) {
  p[0] = 0;
  PutPadded(p + 1, 23, kDomainId, 0);
  PutLE16(p + 24, kUdfRevision);
  p[26] = 0;  // domain flags: neither hard nor soft write protected
}

// regid with a UDF identifier suffix: UDF revision, OS class, OS identifier (UDF 2.1.5.3).
void PutUdfRegid(uint8_t* p, std::string_view id) {
  p[0] = 0;
  PutPadded(p + 1, 23, id, 0);
  PutLE16(p + 24, kUdfRevision);
  p[26] = 4;  // OS class UNIX
  p[27] = 5;  // OS identifier Linux
}

// regid with an implementation suffix: OS class and identifier (UDF 2.1.5.3).
void PutImplementationRegid(uint8_t* p) {
  p[0] = 0;
  PutPadded(p + 1, 23, kImplementationId, 0);
  p[24] = 4;  // OS class UNIX
  p[25] = 5;  // OS identifier Linux
}

// timestamp (ECMA-167 1/7.3): type 1 (local time) with time zone offset 0, i.e. UTC.
void PutTimestamp(uint8_t* p, const ImageTime& t) {
  PutLE16(p + 0, static_cast<uint16_t>(1u << 12));
  PutLE16(p + 2, static_cast<uint16_t>(t.year));
  p[4] = static_cast<uint8_t>(t.month);
  p[5] = static_cast<uint8_t>(t.day);
  p[6] = static_cast<uint8_t>(t.hour);
  p[7] = static_cast<uint8_t>(t.minute);
  p[8] = static_cast<uint8_t>(t.second);
  p[9] = 0;   // centiseconds
  p[10] = 0;  // hundreds of microseconds
  p[11] = 0;  // microseconds
}

// extent_ad (ECMA-167 3/7.1): length in bytes, then the absolute sector.
void PutExtentAd(uint8_t* p, uint32_t bytes, uint32_t sector) {
  PutLE32(p + 0, bytes);
  PutLE32(p + 4, sector);
}

// long_ad (ECMA-167 4/14.14.2) into partition reference 0.
void PutLongAd(uint8_t* p, LongAd ad) {
  PutLE32(p + 0, ad.bytes);
  PutLE32(p + 4, ad.block);
  PutLE16(p + 8, 0);
}

void PutVolumeStructure(uint8_t* sector, std::string_view id) {
  sector[0] = 0;  // structure type
  std::memcpy(sector + 1, id.data(), 5);
  sector[6] = 1;  // structure version
}

}  // namespace

uint16_t Crc16(const uint8_t* data, size_t bytes) {
  uint16_t crc = 0;
  for (size_t i = 0; i < bytes; ++i) {
    crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<uint16_t>(crc << 1);
    }
  }
  return crc;
}

void PutBeginningExtendedArea(uint8_t* sector) { PutVolumeStructure(sector, "BEA01"); }
void PutNsr02(uint8_t* sector) { PutVolumeStructure(sector, "NSR02"); }
void PutTerminatingExtendedArea(uint8_t* sector) { PutVolumeStructure(sector, "TEA01"); }

void PutPrimaryVolumeDescriptor(uint8_t* d, uint32_t location, uint32_t sequenceNumber,
                                const VolumeIds& ids) {
  PutLE32(d + 16, sequenceNumber);           // volume descriptor sequence number
  PutLE32(d + 20, 0);                        // primary volume descriptor number
  PutDstring(d + 24, 32, ids.volumeLabel);   // volume identifier
  PutLE16(d + 56, 1);                        // volume sequence number
  PutLE16(d + 58, 1);                        // maximum volume sequence number
  PutLE16(d + 60, 2);                        // interchange level: a single volume
  PutLE16(d + 62, 2);                        // maximum interchange level
  PutLE32(d + 64, 1);                        // character set list: CS0
  PutLE32(d + 68, 1);                        // maximum character set list
  PutDstring(d + 72, 128, ids.volumeSetId);  // volume set identifier
  PutCharspec(d + 200);                      // descriptor character set
  PutCharspec(d + 264);                      // explanatory character set
  // volume abstract and copyright notice (328, 336): none
  PutImplementationRegid(d + 344);  // application identifier
  PutTimestamp(d + 376, ids.time);  // recording date and time
  PutImplementationRegid(d + 388);  // implementation identifier
  // implementation use (420), predecessor sequence location (484): none
  PutLE16(d + 488, 0);  // flags
  FinishTag(d, TagId::PrimaryVolume, location, 512);
}

void PutImplementationUseVolumeDescriptor(uint8_t* d, uint32_t location, uint32_t sequenceNumber,
                                          const VolumeIds& ids) {
  PutLE32(d + 16, sequenceNumber);  // volume descriptor sequence number
  PutUdfRegid(d + 20, kLvInfoId);   // implementation identifier "*UDF LV Info"
  // LVInformation (UDF 1.02, 2.2.7.2)
  PutCharspec(d + 52);                        // LVI charset
  PutDstring(d + 116, 128, ids.volumeLabel);  // logical volume identifier
  PutDstring(d + 244, 36, "Merivox");         // LV info 1
  PutDstring(d + 280, 36, "");                // LV info 2
  PutDstring(d + 316, 36, "");                // LV info 3
  PutImplementationRegid(d + 352);            // implementation id
  FinishTag(d, TagId::ImplementationUseVolume, location, 512);
}

void PutPartitionDescriptor(uint8_t* d, uint32_t location, uint32_t sequenceNumber,
                            uint32_t startSector, uint32_t length_blocks) {
  PutLE32(d + 16, sequenceNumber);  // volume descriptor sequence number
  PutLE16(d + 20, 1);               // partition flags: space allocated
  PutLE16(d + 22, 0);               // partition number
  d[24] = 0;                        // partition contents "+NSR02"
  PutPadded(d + 25, 23, "+NSR02", 0);
  // partition contents use (56): the partition header, empty for a read-only partition
  PutLE32(d + 184, 1);              // access type: read only
  PutLE32(d + 188, startSector);    // partition starting location
  PutLE32(d + 192, length_blocks);  // partition length
  PutImplementationRegid(d + 196);  // implementation identifier
  FinishTag(d, TagId::Partition, location, 512);
}

void PutLogicalVolumeDescriptor(uint8_t* d, uint32_t location, uint32_t sequenceNumber,
                                const VolumeIds& ids, LongAd fileSet, uint32_t integritySector,
                                uint32_t integrity_sectors) {
  PutLE32(d + 16, sequenceNumber);           // volume descriptor sequence number
  PutCharspec(d + 20);                       // descriptor character set
  PutDstring(d + 84, 128, ids.volumeLabel);  // logical volume identifier
  PutLE32(d + 212, kSector_bytes);           // logical block size
  PutDomainRegid(d + 216);                   // domain identifier
  PutLongAd(d + 248, fileSet);               // logical volume contents use: the file set
  PutLE32(d + 264, 6);                       // map table length
  PutLE32(d + 268, 1);                       // number of partition maps
  PutImplementationRegid(d + 272);           // implementation identifier
  // implementation use (304): none
  PutExtentAd(d + 432, integrity_sectors * kSector_bytes, integritySector);  // integrity sequence
  // partition map type 1 (ECMA-167 3/10.7.2)
  d[440] = 1;           // partition map type
  d[441] = 6;           // partition map length
  PutLE16(d + 442, 1);  // volume sequence number
  PutLE16(d + 444, 0);  // partition number
  FinishTag(d, TagId::LogicalVolume, location, 446);
}

void PutUnallocatedSpaceDescriptor(uint8_t* d, uint32_t location, uint32_t sequenceNumber) {
  PutLE32(d + 16, sequenceNumber);  // volume descriptor sequence number
  PutLE32(d + 20, 0);               // number of allocation descriptors: no free space
  FinishTag(d, TagId::UnallocatedSpace, location, 24);
}

void PutTerminatingDescriptor(uint8_t* d, uint32_t location) {
  FinishTag(d, TagId::Terminating, location, 512);
}

void PutAnchorVolumeDescriptorPointer(uint8_t* d, uint32_t location, uint32_t mainVdsSector,
                                      uint32_t reserveVdsSector, uint32_t vds_bytes) {
  PutExtentAd(d + 16, vds_bytes, mainVdsSector);     // main volume descriptor sequence
  PutExtentAd(d + 24, vds_bytes, reserveVdsSector);  // reserve volume descriptor sequence
  FinishTag(d, TagId::AnchorVolumePointer, location, 512);
}

void PutLogicalVolumeIntegrityDescriptor(uint8_t* d, uint32_t location, const ImageTime& time,
                                         const IntegrityCounts& counts) {
  PutTimestamp(d + 16, time);  // recording date and time
  PutLE32(d + 28, 1);          // integrity type: close
  // next integrity extent (32): none
  PutLE64(d + 40, counts.nextUniqueId);      // logical volume header: next unique id
  PutLE32(d + 72, 1);                        // number of partitions
  PutLE32(d + 76, 46);                       // length of implementation use
  PutLE32(d + 80, 0);                        // free space table: nothing free
  PutLE32(d + 84, counts.partition_blocks);  // size table
  // implementation use (UDF 1.02, 2.2.6.4)
  PutImplementationRegid(d + 88);        // implementation id
  PutLE32(d + 120, counts.files);        // number of files
  PutLE32(d + 124, counts.directories);  // number of directories
  PutLE16(d + 128, kUdfRevision);        // minimum UDF read revision
  PutLE16(d + 130, kUdfRevision);        // minimum UDF write revision
  PutLE16(d + 132, kUdfRevision);        // maximum UDF write revision
  FinishTag(d, TagId::LogicalVolumeIntegrity, location, 134);
}

void PutFileSetDescriptor(uint8_t* d, uint32_t block, const VolumeIds& ids, LongAd root) {
  PutTimestamp(d + 16, ids.time);             // recording date and time
  PutLE16(d + 28, 3);                         // interchange level
  PutLE16(d + 30, 3);                         // maximum interchange level
  PutLE32(d + 32, 1);                         // character set list: CS0
  PutLE32(d + 36, 1);                         // maximum character set list
  PutLE32(d + 40, 0);                         // file set number
  PutLE32(d + 44, 0);                         // file set descriptor number
  PutCharspec(d + 48);                        // logical volume identifier character set
  PutDstring(d + 112, 128, ids.volumeLabel);  // logical volume identifier
  PutCharspec(d + 240);                       // file set character set
  PutDstring(d + 304, 32, ids.volumeLabel);   // file set identifier
  // copyright (336) and abstract (368) file identifiers: none
  PutLongAd(d + 400, root);  // root directory ICB
  PutDomainRegid(d + 416);   // domain identifier
  // next extent (448): none
  FinishTag(d, TagId::FileSet, block, 512);
}

void PutFileEntry(uint8_t* d, uint32_t block, const FileEntryFields& f) {
  // ICB tag (ECMA-167 4/14.6)
  PutLE32(d + 16, 0);  // prior recorded number of direct entries
  PutLE16(d + 20, 4);  // strategy type 4
  PutLE16(d + 22, 0);  // strategy parameter
  PutLE16(d + 24, 1);  // maximum number of entries
  d[27] = f.directory ? kFileTypeDirectory : kFileTypeRegular;  // file type
  // parent ICB location (28): none
  PutLE16(d + 34, 0);           // flags: short allocation descriptors
  PutLE32(d + 36, 0xFFFFFFFF);  // uid: not specified
  PutLE32(d + 40, 0xFFFFFFFF);  // gid: not specified
  // permissions: read (and, for a directory, search) for others, group and owner
  PutLE32(d + 44, f.directory ? 0x14A5 : 0x1084);
  PutLE16(d + 48, f.linkCount);          // file link count
  d[50] = 0;                             // record format: not specified
  d[51] = 0;                             // record display attributes
  PutLE32(d + 52, 0);                    // record length
  PutLE64(d + 56, f.information_bytes);  // information length
  PutLE64(d + 64, (f.information_bytes + kSector_bytes - 1) / kSector_bytes);  // blocks recorded
  PutTimestamp(d + 72, f.time);                                                // access time
  PutTimestamp(d + 84, f.time);                                                // modification time
  PutTimestamp(d + 96, f.time);                                                // attribute time
  PutLE32(d + 108, 1);                                                         // checkpoint
  // extended attribute ICB (112): none
  PutImplementationRegid(d + 128);  // implementation identifier
  PutLE64(d + 160, f.uniqueId);     // unique id
  PutLE32(d + 168, 0);              // length of extended attributes
  uint32_t ad_bytes = 0;
  if (f.information_bytes > 0) {
    // one short_ad (ECMA-167 4/14.14.1): recorded and allocated extent
    PutLE32(d + 176, static_cast<uint32_t>(f.information_bytes));
    PutLE32(d + 180, f.dataBlock);
    ad_bytes = 8;
  }
  PutLE32(d + 172, ad_bytes);  // length of allocation descriptors
  FinishTag(d, TagId::FileEntry, block, 176 + ad_bytes);
}

uint32_t FileIdentifier_bytes(size_t nameChars) {
  const uint32_t identifier_bytes = nameChars == 0 ? 0 : static_cast<uint32_t>(nameChars) + 1;
  return (38 + identifier_bytes + 3) / 4 * 4;  // padded to a multiple of 4 (ECMA-167 4/14.4.9)
}

uint32_t PutFileIdentifier(uint8_t* d, uint32_t block, std::string_view name,
                           uint8_t characteristics, LongAd icb) {
  const uint32_t bytes = FileIdentifier_bytes(name.size());
  std::memset(d, 0, bytes);
  PutLE16(d + 16, 1);       // file version number
  d[18] = characteristics;  // file characteristics
  const uint8_t identifier_bytes = name.empty() ? 0 : static_cast<uint8_t>(name.size() + 1);
  d[19] = identifier_bytes;  // length of file identifier
  PutLongAd(d + 20, icb);    // ICB
  PutLE16(d + 36, 0);        // length of implementation use
  if (!name.empty()) {
    d[38] = 8;  // file identifier: compression id 8, then the characters
    std::memcpy(d + 39, name.data(), name.size());
  }
  FinishTag(d, TagId::FileIdentifier, block, bytes);
  return bytes;
}

}  // namespace kit::udf
