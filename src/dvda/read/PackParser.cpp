// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/read/PackParser.h"

#include <cstring>

#include "base/ByteOrder.h"
#include "dvda/PackFormat.h"

namespace dvda::pack {

namespace {

// Decodes one audio pack from front to back, each header's length giving the place of the next:
// pack header, optional system header, PES header, LPCM header, payload. ParsePack stops at the
// first field that breaks the fixed layout and names it; the two time stamp readers only gather
// bits and leave the markers to ParsePack. Values that depend on the pack's position or the audio
// format are handed back for TitleSetAudio::CheckPack to compare.
bool StartCode(const uint8_t* p, uint8_t id) {
  return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == id;
}

}  // namespace

// The base is pieced together from bits 32-30, 29-28, 27-20, 19-15, 14-13, 12-5 and 4-0, stepping
// over the markers, and counts 90 kHz ticks of 300 each. With h[4] = 0x0D, h[5] = 0x03 and the
// rest without value bits, base is 1 and ext 128 + 1, giving 429.
uint64_t ReadScr_27MHz(const uint8_t* d) {
  const uint8_t* h = d + 4;
  const uint64_t base = (uint64_t{h[0] & 0x38u} >> 3) << 30 | uint64_t{h[0] & 0x03u} << 28 |
                        uint64_t{h[1]} << 20 | uint64_t{h[2] & 0xF8u} << 12 |
                        uint64_t{h[2] & 0x03u} << 13 | uint64_t{h[3]} << 5 | uint64_t{h[4]} >> 3;
  const uint64_t ext = uint64_t{h[4] & 0x03u} << 7 | uint64_t{h[5]} >> 1;
  return base * 300 + ext;
}

// Takes bits 32-30, 29-22, 21-15, 14-7 and 6-0 in turn; the shifts right by one drop the marker
// bits.
uint64_t ReadPts_90kHz(const uint8_t* t) {
  return uint64_t{t[0] & 0x0Eu} << 29 | uint64_t{t[1]} << 22 | uint64_t{t[2]} >> 1 << 15 |
         uint64_t{t[3]} << 7 | uint64_t{t[4]} >> 1;
}

// Results gather in a local and are copied out at the end, so a malformed pack leaves *out as it
// was. On success *field is not touched.
bool ParsePack(const uint8_t* p, ParsedPack* out, const char** field) {
  auto bad = [field](const char* name) {
    *field = name;
    return false;
  };
  ParsedPack r;
  // Pack header (2.5.3.3): start code, '01', the SCR with its marker bits, the mux rate.
  if (!StartCode(p, kPackStartCode[3])) return bad("pack start code");
  if ((p[4] & 0xC4) != 0x44 || (p[6] & 0x04) == 0 || (p[8] & 0x04) == 0 || (p[9] & 0x01) == 0)
    return bad("system clock reference markers");
  if (std::memcmp(p + 10, kMuxRateAndStuffing, sizeof kMuxRateAndStuffing) != 0)
    return bad("program mux rate");
  r.scr_27MHz = ReadScr_27MHz(p);

  size_t at = kPackHeader_bytes;
  // Presence is only recorded here; whether this pack may have a system header is for the caller
  // to decide.
  if (StartCode(p + at, 0xBB)) {
    if (std::memcmp(p + at, kSystemHeader, kSystemHeader_bytes) != 0) return bad("system header");
    r.systemHeader = true;
    at += kSystemHeader_bytes;
  }

  // PES header of private stream 1 (2.4.3.6): the packet fills the pack.
  r.pesOffset = at;
  const uint8_t* pes = p + at;
  if (!(pes[0] == 0 && pes[1] == 0 && pes[2] == 1)) return bad("PES start code");
  if (pes[3] != kStreamPrivate1) return bad("PES stream id");
  // The stored length counts from after the prefix. It must be checked against the pack size
  // before the subtraction below, which is unsigned and would wrap.
  const size_t packetEnd = at + kPesPrefix_bytes + base::GetBE16(pes + 4);
  if (packetEnd > kPack_bytes) return bad("PES packet length");
  r.padding_bytes = kPack_bytes - packetEnd;
  if (r.padding_bytes > 0) {
    // What the audio packet leaves of the pack is one padding packet (2.5.3.6).
    const uint8_t* pad = p + packetEnd;
    // A remainder shorter than a prefix cannot be a padding packet, and testing that first keeps
    // the following reads inside the pack.
    if (r.padding_bytes < kPesPrefix_bytes || !StartCode(pad, kStreamPadding) ||
        base::GetBE16(pad + 4) != r.padding_bytes - kPesPrefix_bytes)
      return bad("padding packet");
    for (size_t i = kPesPrefix_bytes; i < r.padding_bytes; ++i)
      if (pad[i] != 0xFF) return bad("padding packet");
  }
  if (pes[6] != 0x81) return bad("PES header flags");
  // 0x81 announces a time stamp and an extension, 0x80 a time stamp alone; this choice sets the
  // header length expected below.
  if (pes[7] == 0x81)
    r.pstdExtension = true;
  else if (pes[7] != 0x80)
    return bad("PES header flags");
  const size_t fixedHeader_bytes =
      r.pstdExtension ? kFirstPesHeader_bytes : kOrdinaryPesHeader_bytes;
  // The lower bound keeps the stuffing count from going below zero, the upper one keeps the header
  // inside the packet.
  if (pes[8] < fixedHeader_bytes - 9 || at + 9 + pes[8] > packetEnd)
    return bad("PES header data length");
  const size_t pesHeader_bytes = 9 + size_t{pes[8]};
  r.pesStuffing_bytes = static_cast<uint32_t>(pesHeader_bytes - fixedHeader_bytes);
  for (size_t i = fixedHeader_bytes; i < pesHeader_bytes; ++i)
    if (pes[i] != 0xFF) return bad("PES header stuffing");
  if ((pes[9] & 0xF1) != 0x21 || (pes[11] & 0x01) == 0 || (pes[13] & 0x01) == 0)
    return bad("presentation time stamp markers");
  r.pts_90kHz = ReadPts_90kHz(pes + 9);
  if (r.pstdExtension && !(pes[14] == 0x1E && pes[15] == 0x60 && pes[16] == 0x0A))
    return bad("P-STD buffer size");
  at += pesHeader_bytes;

  // Linear PCM private header.
  r.lpcmOffset = at;
  const uint8_t* lpcm = p + at;
  if (lpcm[0] != kLpcmSubStream) return bad("LPCM sub-stream id");
  r.continuityCounter = lpcm[1];
  if (r.continuityCounter >= kContinuityCounterLimit) return bad("LPCM continuity counter");
  const uint32_t headerLength = base::GetBE16(lpcm + 2);  // bytes after byte 3
  // The fixed header must fit, the length must cover its remaining 8 bytes so that the subtraction
  // below cannot wrap, and the stuffing must end within the packet.
  if (at + kLpcmHeader_bytes > packetEnd || headerLength < kLpcmHeader_bytes - 4 ||
      at + 4 + headerLength > packetEnd)
    return bad("LPCM header length");
  // A length of 10 means 2 stuffing bytes, with the payload starting 14 bytes into the LPCM
  // header.
  r.stuffing_bytes = headerLength - static_cast<uint32_t>(kLpcmHeader_bytes - 4);
  r.firstAccessUnit = base::GetBE16(lpcm + 4);
  if (lpcm[6] != 0x10 || lpcm[9] != 0x00 || lpcm[11] != 0x80) return bad("LPCM header");
  r.channelAssignment = lpcm[10];
  r.wordLength = lpcm[7];
  r.samplingFrequency = lpcm[8];
  for (uint32_t i = 0; i < r.stuffing_bytes; ++i)
    if (lpcm[kLpcmHeader_bytes + i] != 0) return bad("LPCM stuffing");
  r.payloadOffset = at + 4 + headerLength;
  // May be 0 when the header reaches the packet's end; this is accepted, and TitleSetAudio::Read
  // copes with it.
  r.payload_bytes = packetEnd - r.payloadOffset;
  *out = r;
  return true;
}

}  // namespace dvda::pack
