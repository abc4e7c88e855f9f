// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Layout of the audio manager information file (AUDIO_TS.IFO and its backup .BUP): three
// 2048-byte sectors, big-endian numbers, every byte not set here 0. Sector 2 repeats sector 1.

#include <cstddef>
#include <cstdint>

namespace dvda::amg {

inline constexpr size_t kFile_bytes = 6144;
inline constexpr uint32_t kFile_sectors = 3;

inline constexpr char kSignature[] = "DVDAUDIO-AMG";  // 12 bytes at 0x000

// Sector 0, the header.
inline constexpr size_t kLastSectorOfManager = 0x00C;  // 5: this file and its backup
inline constexpr size_t kLastSectorOfIfo = 0x01C;      // 2
inline constexpr size_t kVersion = 0x020;              // 0x0012
inline constexpr size_t kVolumeCount = 0x026;          // 1
inline constexpr size_t kVolumeNumber = 0x028;         // 1
inline constexpr size_t kSideId = 0x02A;               // 1
inline constexpr size_t kFlag2F = 0x02F;               // 1
inline constexpr size_t kTitleSetCount = 0x03E;        // m
inline constexpr size_t kLastByteOfHeader = 0x080;     // 2047
inline constexpr size_t kTableSector = 0x0C4;          // 1
inline constexpr size_t kTableCopySector = 0x0C8;      // 2

inline constexpr uint32_t kLastSectorOfManagerValue = 5;
inline constexpr uint16_t kVersionValue = 0x0012;
inline constexpr uint32_t kLastByteOfHeaderValue = 0x7FF;

// Sector 1, the title set table.
inline constexpr size_t kTable = 0x800;
inline constexpr size_t kTableCopy = 0x1000;
inline constexpr size_t kTableSector_bytes = 2048;
inline constexpr size_t kTableTitleSetCount = 0x800;  // m
inline constexpr size_t kLastByteOfTable = 0x802;     // 14 × m + 3, from 0x800
inline constexpr size_t kEntries = 0x804;
inline constexpr size_t kEntry_bytes = 14;
inline constexpr uint8_t kEntryTag = 0x80;  // + title set number

// The first title set begins after this file and its backup.
inline constexpr uint32_t kFirstTitleSetSector = 6;
// A title set spans its .IFO (3 sectors), its packs and its .BUP (3 sectors): L + 7 sectors.
inline constexpr uint32_t kTitleSetOverhead_sectors = 7;

}  // namespace dvda::amg
