// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fields of one 2048-byte audio pack, read back: the pack header, the system header of a
// title set's first pack, the private stream 1 PES header and the linear PCM private header
// (ISO/IEC 13818-1, 2.5.3 and 2.4.3.6), and the padding packet that may follow the audio packet
// to the end of the pack. ParsePack checks every field whose value is fixed by
// the layout; what depends on the pack's place in its title set is for the caller to compare.

#include <cstddef>
#include <cstdint>

namespace dvda::pack {

struct ParsedPack {
  uint64_t scr_27MHz = 0;
  bool systemHeader = false;   // present: a title set's first pack
  size_t pesOffset = 0;        // from the pack's first byte
  bool pstdExtension = false;  // the first-pack form of the PES header
  uint64_t pts_90kHz = 0;
  size_t lpcmOffset = 0;
  uint8_t continuityCounter = 0;
  uint32_t stuffing_bytes = 0;   // zero bytes after the 12 bytes of the LPCM header
  uint32_t firstAccessUnit = 0;  // the LPCM header's first access unit pointer
  uint8_t wordLength = 0;        // audio format codes of the LPCM header
  uint8_t samplingFrequency = 0;
  uint8_t channelAssignment = 0;
  uint32_t pesStuffing_bytes = 0;  // 0xFF bytes at the end of the PES header
  size_t payloadOffset = 0;        // the first audio byte
  size_t payload_bytes = 0;        // to the end of the audio packet
  size_t padding_bytes = 0;        // a padding packet after the audio packet, to the pack's end
};

// Reads the pack at `p` (kPack_bytes bytes). On a malformed pack returns false with the name of
// the first field that is wrong in *field ("pack start code", "PES packet length", ...).
bool ParsePack(const uint8_t* p, ParsedPack* out, const char** field);

// The 33-bit time stamps as the headers store them, markers skipped.
uint64_t ReadScr_27MHz(const uint8_t* packHeader);
uint64_t ReadPts_90kHz(const uint8_t* ptsField);

}  // namespace dvda::pack
