// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/SappWriter.h"

#include <cstring>

#include "base/ByteOrder.h"
#include "dvda/AmgIfoFormat.h"
#include "dvda/SappFormat.h"

namespace dvda {

// Lays out one zero-filled block: a fixed head, then an entry per track in title set order, the
// entries following one another without gaps across sets. Pack indexes become disc sectors by
// adding the sector of the set's first pack, a running sum that starts at 354.
std::vector<uint8_t> BuildSappBlock(const std::vector<TitleSetTracks>& titleSets,
                                    const std::vector<FormatCodes>& codes) {
  size_t trackTotal = 0;
  for (const TitleSetTracks& tracks : titleSets) trackTotal += tracks.size();
  // Must come before any entry is written: the loop below moves e forward without a bounds test
  // and relies on this limit.
  if (trackTotal > sapp::kMaxTracks) return {};
  std::vector<uint8_t> block(sapp::kBlock_bytes, 0);
  uint8_t* b = block.data();

  std::memcpy(b, sapp::kSignature, 12);
  base::PutBE16(b + sapp::kTrackCount, static_cast<uint32_t>(trackTotal));
  base::PutBE16(b + sapp::kVersion, sapp::kVersionValue);

  uint8_t* e = b + sapp::kEntries;
  uint32_t firstPackSector = sapp::kFirstPackSector;  // of the title set's first pack
  for (size_t g = 1; g <= titleSets.size(); ++g) {
    const TitleSetTracks& tracks = titleSets[g - 1];
    const FormatCodes format = g <= codes.size() ? codes[g - 1] : FormatCodes{};
    for (size_t i = 1; i <= tracks.size(); ++i, e += sapp::kEntry_bytes) {
      const TrackPlacement& track = tracks[i - 1];
      e[sapp::kEntryGroup] = static_cast<uint8_t>(g);
      e[sapp::kEntryTrack] = static_cast<uint8_t>(i);
      // Keeps the low 32 bits of the 90 kHz time, which last for about 13 hours.
      base::PutBE32(e + sapp::kEntryStartPts, static_cast<uint32_t>(track.startPTS));
      base::PutBE32(e + sapp::kEntryDuration, static_cast<uint32_t>(track.duration));
      e[sapp::kEntryFlags] = i == 1 ? sapp::kFirstTrackFlags : sapp::kOtherTrackFlags;
      e[sapp::kEntryWordLength] = format.wordLength;
      e[sapp::kEntrySamplingFrequency] = format.samplingFrequency;
      e[sapp::kEntryChannelMarker] = format.channelAssignment;
      base::PutBE32(e + sapp::kEntryFirstSector, firstPackSector + track.firstPack);
      base::PutBE32(e + sapp::kEntryFirstSectorAgain, firstPackSector + track.firstPack);
      base::PutBE32(e + sapp::kEntryLastSector, firstPackSector + track.lastPack);
    }
    // An empty title set takes no sectors but still uses up its number g. If set 1 ends at
    // lastPack 99, set 2 starts at 354 + 99 + kTitleSetOverhead_sectors.
    if (!tracks.empty()) firstPackSector += tracks.back().lastPack + amg::kTitleSetOverhead_sectors;
  }
  return block;
}

}  // namespace dvda
