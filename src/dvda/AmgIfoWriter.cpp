// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/AmgIfoWriter.h"

#include <cstring>

#include "base/ByteOrder.h"
#include "dvda/AmgIfoFormat.h"

namespace dvda {

// Fills a zeroed buffer front to back and copies the finished table sector last, so any change to
// the table has to come before that copy.
std::vector<uint8_t> BuildAmgIfo(const std::vector<TitleSetTracks>& titleSets) {
  const size_t m = titleSets.size();
  // The checks come before any writing; the loop below relies on them, since tracks.back() needs
  // at least one track.
  if (m < 1 || m > 9) return {};
  for (const TitleSetTracks& tracks : titleSets)
    if (tracks.empty() || tracks.size() > 99) return {};
  std::vector<uint8_t> f(amg::kFile_bytes, 0);
  uint8_t* b = f.data();

  // Sector 0: the header.
  std::memcpy(b, amg::kSignature, 12);
  base::PutBE32(b + amg::kLastSectorOfManager, amg::kLastSectorOfManagerValue);
  base::PutBE32(b + amg::kLastSectorOfIfo, amg::kFile_sectors - 1);
  base::PutBE16(b + amg::kVersion, amg::kVersionValue);
  base::PutBE16(b + amg::kVolumeCount, 1);
  base::PutBE16(b + amg::kVolumeNumber, 1);
  b[amg::kSideId] = 1;
  b[amg::kFlag2F] = 1;
  base::PutBE16(b + amg::kTitleSetCount, static_cast<uint32_t>(m));
  base::PutBE32(b + amg::kLastByteOfHeader, amg::kLastByteOfHeaderValue);
  base::PutBE32(b + amg::kTableSector, 1);
  base::PutBE32(b + amg::kTableCopySector, 2);

  // Sector 1: the title set table. Title sets follow each other on the disc without gaps.
  base::PutBE16(b + amg::kTableTitleSetCount, static_cast<uint32_t>(m));
  // Counted from the table's start, with 4 bytes ahead of the entries: two title sets take 4 + 28
  // = 32 bytes, so the last byte is 31.
  base::PutBE16(b + amg::kLastByteOfTable, static_cast<uint32_t>(amg::kEntry_bytes * m + 3));
  uint32_t firstSector = amg::kFirstTitleSetSector;
  for (size_t j = 1; j <= m; ++j) {
    const TitleSetTracks& tracks = titleSets[j - 1];
    // Summed in 64 bits from durations in 90 kHz ticks; the 32 bits stored below wrap after about
    // 13 hours.
    uint64_t playingTime = 0;
    for (const TrackPlacement& track : tracks) playingTime += track.duration;
    uint8_t* e = b + amg::kEntries + amg::kEntry_bytes * (j - 1);
    e[0] = static_cast<uint8_t>(amg::kEntryTag + j);
    e[1] = static_cast<uint8_t>(tracks.size());
    base::PutBE32(e + 4, static_cast<uint32_t>(playingTime));  // lower 32 bits
    e[8] = static_cast<uint8_t>(j);
    e[9] = 1;
    base::PutBE32(e + 10, firstSector);
    // Advanced only after the entry is written. lastPack counts from 0, so a first set with
    // lastPack 99 has 100 packs and fills sectors 6 to 111, and the next begins at 6 + 99 + 7 =
    // 112.
    firstSector += tracks.back().lastPack + amg::kTitleSetOverhead_sectors;
  }

  // Sector 2: a copy of the table.
  std::memcpy(b + amg::kTableCopy, b + amg::kTable, amg::kTableSector_bytes);
  return f;
}

}  // namespace dvda
