// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/AtsIfoWriter.h"

#include <cstring>

#include "base/ByteOrder.h"
#include "dvda/AtsIfoFormat.h"

namespace dvda {

namespace {

// Lays out a title set's information file in memory from its track placements and format codes.
// BuildAtsIfo starts from a zeroed buffer, fills the header sector, then the title table, and
// calls the two helpers once per track for its timing entry and sector entry. The helpers leave
// the other bytes of an entry as they are, so they need that zeroed buffer.
void PutTimingEntry(uint8_t* e, uint32_t trackNumber, const TrackPlacement& track) {
  e[0] = trackNumber == 1 ? ats::kFirstTrackFlag : ats::kOtherTrackFlag;
  e[1] = ats::kTimingEntryMarker;
  e[4] = static_cast<uint8_t>(trackNumber);
  base::PutBE32(e + 6, static_cast<uint32_t>(track.startPTS));  // lower 32 bits
  base::PutBE32(e + 10, static_cast<uint32_t>(track.duration));
}

void PutSectorEntry(uint8_t* e, const TrackPlacement& track) {
  e[0] = ats::kSectorEntryMarker;
  base::PutBE32(e + 4, track.firstPack);
  base::PutBE32(e + 8, track.lastPack);
}

}  // namespace

std::vector<uint8_t> BuildAtsIfo(const TitleSetTracks& tracks, FormatCodes codes) {
  const size_t t = tracks.size();
  if (t < 1 || t > 99) return {};
  std::vector<uint8_t> f(ats::kFile_bytes, 0);
  uint8_t* b = f.data();
  const uint32_t lastPack = tracks.back().lastPack;

  // Sector 0: the header.
  std::memcpy(b, ats::kSignature, 12);
  // IFO 3 + packs L + 1 + BUP 3, less 1
  base::PutBE32(b + ats::kLastSectorOfTitleSet, lastPack + 6);
  base::PutBE32(b + ats::kLastSectorOfIfo, ats::kFile_sectors - 1);
  base::PutBE16(b + ats::kVersion, ats::kVersionValue);
  base::PutBE32(b + ats::kLastByteOfHeader, ats::kLastByteOfHeaderValue);
  base::PutBE32(b + ats::kFirstAobSector, ats::kFile_sectors);
  base::PutBE32(b + ats::kTitleTableSector, 1);
  uint8_t* attributes = b + ats::kAudioAttributes;
  attributes[2] = codes.wordLength;
  attributes[3] = codes.samplingFrequency;
  attributes[4] = codes.channelAssignment;
  std::memcpy(b + ats::kDownmixTable, ats::kDownmix_bytes, sizeof ats::kDownmix_bytes);

  // Sector 1: the title table with its one title.
  uint64_t playingTime = 0;
  for (const TrackPlacement& track : tracks) playingTime += track.duration;
  base::PutBE16(b + ats::kTitleCount, 1);
  // Each track takes 20 + 12 = 32 bytes after the 32 bytes up to kTimingTable: one track ends at
  // byte 63, 99 tracks at 3199, still inside the file's last two sectors.
  base::PutBE32(b + ats::kLastByteOfTable, static_cast<uint32_t>(32 * t + 31));
  b[ats::kTitleFlags] = ats::kTitleFlagsValue;
  base::PutBE32(b + ats::kTitleRecordOffset, ats::kTitleRecord - ats::kTitleTable);
  b[ats::kTrackCountA] = static_cast<uint8_t>(t);
  b[ats::kTrackCountB] = static_cast<uint8_t>(t);
  // The sum is kept in 64 bits and cut here; the field wraps after about 13 hours.
  base::PutBE32(b + ats::kTitlePlayingTime, static_cast<uint32_t>(playingTime));
  base::PutBE32(b + ats::kTimingTableOffset, ats::kTimingTable - ats::kTitleRecord);
  base::PutBE16(b + ats::kSectorTableOffset,
                static_cast<uint32_t>(ats::kTimingEntry_bytes * t + 16));

  uint8_t* timing = b + ats::kTimingTable;
  // The sector entries follow the last timing entry directly: for 3 tracks at 0x820 + 60 = 0x85C,
  // which is the 76 bytes from 0x810 written above.
  uint8_t* sectors = timing + ats::kTimingEntry_bytes * t;
  for (size_t i = 0; i < t; ++i) {
    PutTimingEntry(timing + ats::kTimingEntry_bytes * i, static_cast<uint32_t>(i + 1), tracks[i]);
    PutSectorEntry(sectors + ats::kSectorEntry_bytes * i, tracks[i]);
  }
  return f;
}

}  // namespace dvda
