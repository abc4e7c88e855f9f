// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/PackHeaders.h"

#include <cmath>
#include <cstring>

#include "base/ByteOrder.h"
#include "dvda/PackFormat.h"

namespace dvda::pack {

uint64_t PackScr_27MHz(uint32_t n, uint32_t firstPayload_bytes, uint32_t payload_bytes,
                       uint32_t bytesPerSecond) {
  const double firstPayload = kScrTicksPerSecond * firstPayload_bytes;
  const double payload = kScrTicksPerSecond * payload_bytes;
  double x = n <= 4 ? n * kScrPerMuxPack_27MHz : kScrAtPack4Base_27MHz;
  if (n >= 4) x = x + firstPayload / bytesPerSecond - kScrPack4Adjust;
  if (n >= 5) x = x + payload / bytesPerSecond * (n - 4);
  return static_cast<uint64_t>(std::floor(x));
}

void WritePackHeader(uint8_t* d, uint64_t scr) {
  // The clock is split as base × 300 + extension: 454500 gives base 1515 and extension 0, so bytes
  // 7 to 9 are 0x2F, 0x5C and 0x01.
  const uint64_t base = scr / 300;  // 90 kHz part
  const uint64_t ext = scr % 300;   // 27 MHz remainder
  std::memcpy(d, kPackStartCode, 4);
  // '01', SCR base [32..30], marker, SCR base [29..28] ...
  d[4] = static_cast<uint8_t>(0x44 | (((base >> 30) & 7) << 3) | ((base >> 28) & 3));
  d[5] = static_cast<uint8_t>((base >> 20) & 0xFF);
  d[6] = static_cast<uint8_t>((((base >> 15) & 0x1F) << 3) | 0x04 | ((base >> 13) & 3));
  d[7] = static_cast<uint8_t>((base >> 5) & 0xFF);
  d[8] = static_cast<uint8_t>(((base & 0x1F) << 3) | 0x04 | ((ext >> 7) & 3));
  d[9] = static_cast<uint8_t>(((ext & 0x7F) << 1) | 1);  // SCR extension, marker
  std::memcpy(d + 10, kMuxRateAndStuffing, 4);           // mux rate, stuffing length 0
}

void WriteSystemHeader(uint8_t* d) { std::memcpy(d, kSystemHeader, sizeof kSystemHeader); }

// The low bit of bytes 0, 2 and 4 is a marker, so the value is split 7 or 8 bits at a time: 585
// becomes 21 00 01 04 93 in hex.
void WritePts(uint8_t* d, uint64_t p) {
  d[0] = static_cast<uint8_t>(0x21 | ((p >> 29) & 0x06));
  d[1] = static_cast<uint8_t>((p >> 22) & 0xFF);
  d[2] = static_cast<uint8_t>((((p >> 15) & 0x7F) << 1) | 1);
  d[3] = static_cast<uint8_t>((p >> 7) & 0xFF);
  d[4] = static_cast<uint8_t>(((p & 0x7F) << 1) | 1);
}

size_t WritePesHeader(uint8_t* d, bool firstPackForm, uint64_t pts, uint32_t stuffing,
                      uint32_t bytesAfterPacket) {
  const size_t header_bytes =
      (firstPackForm ? kFirstPesHeader_bytes : kOrdinaryPesHeader_bytes) + stuffing;
  // The header starts after the pack header, and the system header in the first pack.
  const size_t startInPack = kPackHeader_bytes + (firstPackForm ? kSystemHeader_bytes : 0);
  d[0] = 0x00;
  d[1] = 0x00;
  d[2] = 0x01;
  d[3] = kStreamPrivate1;
  base::PutBE16(d + 4, static_cast<uint32_t>(kPack_bytes - startInPack - kPesPrefix_bytes -
                                             bytesAfterPacket));  // packet length
  d[6] = 0x81;                                                    // '10', original or copy
  d[7] = firstPackForm ? 0x81 : 0x80;             // PTS only; PES extension in the first pack
  d[8] = static_cast<uint8_t>(header_bytes - 9);  // PES header data length
  WritePts(d + 9, pts);
  if (firstPackForm) {
    d[14] = 0x1E;  // extension flags: P-STD buffer only
    d[15] = 0x60;  // '01', P-STD buffer scale 1 (1024 bytes), size 10
    d[16] = 0x0A;
  }
  // Stuffing bytes of the header (2.4.3.6), counted in its data length.
  std::memset(d + header_bytes - stuffing, 0xFF, stuffing);
  return header_bytes;
}

size_t WriteLpcmHeader(uint8_t* d, uint8_t continuityCounter, uint32_t stuffing,
                       uint32_t firstAccessUnitPointer, FormatCodes codes) {
  d[0] = kLpcmSubStream;
  d[1] = continuityCounter;
  base::PutBE16(d + 2, stuffing + 8);  // header bytes after byte 3
  base::PutBE16(d + 4, firstAccessUnitPointer);
  d[6] = 0x10;
  d[7] = codes.wordLength;
  d[8] = codes.samplingFrequency;
  d[9] = 0x00;
  d[10] = codes.channelAssignment;
  d[11] = 0x80;
  for (uint32_t i = 0; i < stuffing; ++i) d[kLpcmHeader_bytes + i] = 0x00;
  return kLpcmHeader_bytes + stuffing;
}

void WritePaddingPacket(uint8_t* d, size_t bytes) {
  d[0] = 0x00;
  d[1] = 0x00;
  d[2] = 0x01;
  d[3] = kStreamPadding;
  base::PutBE16(d + 4, static_cast<uint32_t>(bytes - kPesPrefix_bytes));
  std::memset(d + kPesPrefix_bytes, 0xFF, bytes - kPesPrefix_bytes);
}

}  // namespace dvda::pack
