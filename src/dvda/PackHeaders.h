// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Emitters of the headers inside one 2048-byte pack, each writing its bytes at `d`.

#include <cstddef>
#include <cstdint>

#include "dvda/TrackPlacement.h"

namespace dvda::pack {

// System clock reference (27 MHz) of pack `packIndex` of a title set: the first four packs
// follow the mux rate, from pack 4 on the clock advances by the playing time of a pack's audio.
// The payloads are the audio bytes of the first and of every later pack.
uint64_t PackScr_27MHz(uint32_t packIndex, uint32_t firstPayload_bytes, uint32_t payload_bytes,
                       uint32_t bytesPerSecond);

// MPEG-2 pack header, 14 bytes (ISO/IEC 13818-1, 2.5.3.3).
void WritePackHeader(uint8_t* d, uint64_t scr_27MHz);
// System header, 18 bytes; only in a title set's first pack.
void WriteSystemHeader(uint8_t* d);
// 5-byte PTS field with prefix '0010' (ISO/IEC 13818-1, 2.4.3.7); bit 32 is written as 0.
void WritePts(uint8_t* d, uint64_t pts_90kHz);
// PES header of private stream 1: the first-pack form (17 bytes, with the P-STD buffer size in
// a PES extension) or the ordinary form (14 bytes), followed by `stuffing` 0xFF bytes. The
// packet runs to the end of the pack, less `bytesAfterPacket` (a padding packet's). Returns the
// bytes written.
size_t WritePesHeader(uint8_t* d, bool firstPackForm, uint64_t pts_90kHz, uint32_t stuffing = 0,
                      uint32_t bytesAfterPacket = 0);
// Linear PCM private header with `stuffing` zero bytes; returns 12 + stuffing.
size_t WriteLpcmHeader(uint8_t* d, uint8_t continuityCounter, uint32_t stuffing,
                       uint32_t firstAccessUnitPointer, FormatCodes codes);
// A padding packet (ISO/IEC 13818-1, 2.5.3.6: stream 0xBE) of `bytes` bytes, at least 6.
void WritePaddingPacket(uint8_t* d, size_t bytes);

}  // namespace dvda::pack
