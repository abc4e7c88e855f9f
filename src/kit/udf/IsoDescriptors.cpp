// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/udf/IsoDescriptors.h"

#include <cstdio>
#include <cstring>

#include "kit/udf/ByteFields.h"
#include "kit/udf/UdfFormat.h"

namespace kit::udf {
namespace {

// dec-datetime of a volume descriptor (ISO 9660 8.4.26.1): "YYYYMMDDHHMMSScc" and the offset
// from GMT in 15-minute intervals.
void PutDecDateTime(uint8_t* p, const ImageTime& t) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d00", t.year % 10000, t.month % 100,
                t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
  std::memcpy(p, text, 16);
  p[16] = 0;
}

void PutUnsetDecDateTime(uint8_t* p) {
  std::memset(p, '0', 16);
  p[16] = 0;
}

}  // namespace

void PutIsoPrimaryVolumeDescriptor(uint8_t* d, const IsoVolumeFields& f) {
  d[0] = 1;                                   // volume descriptor type: primary
  std::memcpy(d + 1, "CD001", 5);             // standard identifier
  d[6] = 1;                                   // volume descriptor version
  PutPadded(d + 8, 32, "LINUX", ' ');         // system identifier
  PutPadded(d + 40, 32, f.volumeLabel, ' ');  // volume identifier
  PutBoth32(d + 80, f.volume_sectors);        // volume space size
  PutBoth16(d + 120, 1);                      // volume set size
  PutBoth16(d + 124, 1);                      // volume sequence number
  PutBoth16(d + 128, kSector_bytes);          // logical block size
  PutBoth32(d + 132, f.pathTable_bytes);      // path table size
  PutLE32(d + 140, f.pathTableLSector);       // type L path table
  PutLE32(d + 144, 0);                        // optional type L path table: none
  PutBE32(d + 148, f.pathTableMSector);       // type M path table
  PutBE32(d + 152, 0);                        // optional type M path table: none
  PutIsoDirectoryRecord(d + 156, std::string_view("\0", 1), f.rootSector, f.root_bytes, true,
                        f.time);                // root directory record
  PutPadded(d + 190, 128, f.volumeLabel, ' ');  // volume set identifier
  PutPadded(d + 318, 128, "", ' ');             // publisher identifier
  PutPadded(d + 446, 128, "", ' ');             // data preparer identifier
  PutPadded(d + 574, 128, "MERIVOX", ' ');      // application identifier
  PutPadded(d + 702, 37, "", ' ');              // copyright file identifier
  PutPadded(d + 739, 37, "", ' ');              // abstract file identifier
  PutPadded(d + 776, 37, "", ' ');              // bibliographic file identifier
  PutDecDateTime(d + 813, f.time);              // volume creation
  PutDecDateTime(d + 830, f.time);              // volume modification
  PutUnsetDecDateTime(d + 847);                 // volume expiration
  PutUnsetDecDateTime(d + 864);                 // volume effective
  d[881] = 1;                                   // file structure version
}

void PutIsoSetTerminator(uint8_t* d) {
  d[0] = 255;  // volume descriptor set terminator
  std::memcpy(d + 1, "CD001", 5);
  d[6] = 1;
}

uint32_t IsoDirectoryRecord_bytes(size_t identifier_bytes) {
  // 33 fixed bytes, the identifier, a padding byte when the identifier length is even
  return static_cast<uint32_t>(33 + identifier_bytes + ((identifier_bytes % 2 == 0) ? 1 : 0));
}

uint32_t PutIsoDirectoryRecord(uint8_t* p, std::string_view identifier, uint32_t sector,
                               uint32_t bytes, bool directory, const ImageTime& t) {
  const uint32_t record_bytes = IsoDirectoryRecord_bytes(identifier.size());
  std::memset(p, 0, record_bytes);
  p[0] = static_cast<uint8_t>(record_bytes);    // length of directory record
  p[1] = 0;                                     // extended attribute record length
  PutBoth32(p + 2, sector);                     // location of extent
  PutBoth32(p + 10, bytes);                     // data length
  p[18] = static_cast<uint8_t>(t.year - 1900);  // recording date and time (9.1.5)
  p[19] = static_cast<uint8_t>(t.month);
  p[20] = static_cast<uint8_t>(t.day);
  p[21] = static_cast<uint8_t>(t.hour);
  p[22] = static_cast<uint8_t>(t.minute);
  p[23] = static_cast<uint8_t>(t.second);
  p[24] = 0;                                        // offset from GMT
  p[25] = directory ? 0x02 : 0x00;                  // file flags
  p[26] = 0;                                        // file unit size
  p[27] = 0;                                        // interleave gap size
  PutBoth16(p + 28, 1);                             // volume sequence number
  p[32] = static_cast<uint8_t>(identifier.size());  // length of file identifier
  std::memcpy(p + 33, identifier.data(), identifier.size());
  return record_bytes;
}

uint32_t IsoPathTableRecord_bytes(size_t identifier_bytes) {
  return static_cast<uint32_t>(8 + identifier_bytes + (identifier_bytes % 2));
}

uint32_t PutIsoPathTableRecord(uint8_t* p, std::string_view identifier, uint32_t sector,
                               uint16_t parentNumber, bool bigEndian) {
  const uint32_t record_bytes = IsoPathTableRecord_bytes(identifier.size());
  std::memset(p, 0, record_bytes);
  p[0] = static_cast<uint8_t>(identifier.size());  // length of directory identifier
  p[1] = 0;                                        // extended attribute record length
  if (bigEndian) {
    PutBE32(p + 2, sector);        // location of extent
    PutBE16(p + 6, parentNumber);  // parent directory number
  } else {
    PutLE32(p + 2, sector);
    PutLE16(p + 6, parentNumber);
  }
  std::memcpy(p + 8, identifier.data(), identifier.size());
  return record_bytes;
}

}  // namespace kit::udf
