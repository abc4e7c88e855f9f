// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Layout of an audio title set information file (ATS_nn_0.IFO and its backup .BUP): three
// 2048-byte sectors, big-endian numbers, every byte not set here 0.

#include <cstddef>
#include <cstdint>

namespace dvda::ats {

inline constexpr size_t kFile_bytes = 6144;
inline constexpr uint32_t kFile_sectors = 3;

inline constexpr char kSignature[] = "DVDAUDIO-ATS";  // 12 bytes at 0x000

// Sector 0, the header.
inline constexpr size_t kLastSectorOfTitleSet = 0x00C;  // L + 6
inline constexpr size_t kLastSectorOfIfo = 0x01C;       // 2
inline constexpr size_t kVersion = 0x020;               // 0x0012
inline constexpr size_t kLastByteOfHeader = 0x080;      // 2047
inline constexpr size_t kFirstAobSector = 0x0C4;        // 3
inline constexpr size_t kTitleTableSector = 0x0CC;      // 1
inline constexpr size_t kAudioAttributes = 0x100;       // 00 00 wl sf 01 00
inline constexpr size_t kDownmixTable = 0x180;          // 16 bytes below
inline constexpr uint8_t kDownmix_bytes[16] = {0x00, 0x00, 0x1E, 0xFF, 0xFF, 0x1E, 0x2D, 0x2D,
                                               0x3C, 0xFF, 0xFF, 0x3C, 0x4B, 0x4B, 0x00, 0x00};

inline constexpr uint16_t kVersionValue = 0x0012;
inline constexpr uint32_t kLastByteOfHeaderValue = 0x7FF;

// Sector 1, the title table.
inline constexpr size_t kTitleTable = 0x800;
inline constexpr size_t kTitleCount = 0x800;         // 1
inline constexpr size_t kLastByteOfTable = 0x804;    // 32 × t + 31, from 0x800
inline constexpr size_t kTitleFlags = 0x808;         // 0x81
inline constexpr size_t kTitleRecordOffset = 0x80C;  // 0x10, from 0x800
inline constexpr size_t kTitleRecord = 0x810;
inline constexpr size_t kTrackCountA = 0x812;
inline constexpr size_t kTrackCountB = 0x813;
inline constexpr size_t kTitlePlayingTime = 0x814;   // 90 kHz, lower 32 bits
inline constexpr size_t kTimingTableOffset = 0x818;  // 0x10, from 0x810
inline constexpr size_t kSectorTableOffset = 0x81C;  // 20 × t + 16, from 0x810
inline constexpr size_t kTimingTable = 0x820;

inline constexpr uint8_t kTitleFlagsValue = 0x81;
inline constexpr size_t kTimingEntry_bytes = 20;
inline constexpr size_t kSectorEntry_bytes = 12;
inline constexpr uint8_t kFirstTrackFlag = 0xC0;
inline constexpr uint8_t kOtherTrackFlag = 0x00;
inline constexpr uint8_t kTimingEntryMarker = 0x10;  // byte 1 of a timing entry
inline constexpr uint8_t kSectorEntryMarker = 0x01;  // byte 0 of a sector entry

}  // namespace dvda::ats
