// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Layout of the simple audio play pointer file (AUDIO_PP.IFO): one 16,384-byte block written
// eight times, big-endian numbers, every byte not set here 0.

#include <cstddef>
#include <cstdint>

namespace dvda::sapp {

inline constexpr size_t kBlock_bytes = 16384;
inline constexpr int kBlockCopies = 8;
inline constexpr size_t kFile_bytes = kBlock_bytes * kBlockCopies;  // 131,072
inline constexpr uint32_t kFile_sectors = kFile_bytes / 2048;       // 64

inline constexpr char kSignature[] = "DVDAUDIOSAPP";  // 12 bytes at 0x00
inline constexpr size_t kTrackCount = 0x0C;
inline constexpr size_t kVersion = 0x0E;  // 0x0012
inline constexpr uint16_t kVersionValue = 0x0012;
inline constexpr size_t kEntries = 0x10;
inline constexpr size_t kEntry_bytes = 52;

// The block holds at most this many track entries (16 + 52 × 314 = 16,344 bytes).
inline constexpr uint32_t kMaxTracks = (kBlock_bytes - kEntries) / kEntry_bytes;
static_assert(kMaxTracks == 314);

// Offsets within a track entry.
inline constexpr size_t kEntryGroup = 2;
inline constexpr size_t kEntryTrack = 3;
inline constexpr size_t kEntryStartPts = 4;
inline constexpr size_t kEntryDuration = 8;
inline constexpr size_t kEntryFlags = 16;  // 0xC8 first track of a group, 0x48 the others
inline constexpr size_t kEntryWordLength = 17;
inline constexpr size_t kEntrySamplingFrequency = 18;
inline constexpr size_t kEntryChannelMarker = 19;  // 0x01
inline constexpr size_t kEntryFirstSector = 40;
inline constexpr size_t kEntryFirstSectorAgain = 44;
inline constexpr size_t kEntryLastSector = 48;

inline constexpr uint8_t kFirstTrackFlags = 0xC8;
inline constexpr uint8_t kOtherTrackFlags = 0x48;

// Absolute disc sector of title set 1's first pack: the file set starts at sector 281 of the
// disc image, then AUDIO_PP.IFO (64), AUDIO_TS.IFO and .BUP (3 + 3) and ATS_01_0.IFO (3).
inline constexpr uint32_t kFileSetFirstSector = 281;
inline constexpr uint32_t kFirstPackSector = kFileSetFirstSector + kFile_sectors + 3 + 3 + 3;
static_assert(kFirstPackSector == 354);

}  // namespace dvda::sapp
