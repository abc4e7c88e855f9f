// SPDX-License-Identifier: GPL-3.0-or-later
#include "rip/DiscIds.h"

#include <discid/discid.h>

#include <cstdio>

namespace rip {

namespace {

constexpr std::uint32_t kLeadIn = 150;  // sector 0 lies at 00:02:00

}  // namespace

std::string DiscIds::AccurateRipName() const {
  char name[64];
  std::snprintf(name, sizeof name, "dBAR-%03u-%08x-%08x-%s.bin", tracks, accurateRip1, accurateRip2,
                freedb.c_str());
  return name;
}

DiscIds ComputeDiscIds(const kit::TocInformation& toc) {
  DiscIds ids;
  // The counted tracks: all but the data tracks that follow the last audio track.
  std::uint32_t count = toc.trackCount;
  while (count > 0 && !toc.tracks[count - 1].audio) --count;
  if (count == 0) return ids;
  const kit::TocTrack& last = toc.tracks[count - 1];
  ids.tracks = count;
  ids.leadOut = last.endSector + 1;

  int offsets[100] = {};
  offsets[0] = static_cast<int>(ids.leadOut + kLeadIn);
  for (std::uint32_t i = 0; i < count; ++i)
    offsets[toc.tracks[i].number] = static_cast<int>(toc.tracks[i].startSector + kLeadIn);
  DiscId* disc = discid_new();
  if (disc && discid_put(disc, toc.tracks[0].number, toc.tracks[count - 1].number, offsets)) {
    ids.musicBrainz = discid_get_id(disc);
    ids.freedb = discid_get_freedb_id(disc);
  }
  if (disc) discid_free(disc);

  // AccurateRip: the sum of the tracks' starts and of each start times its number (a start of
  // 0 counting as 1), with the lead-out after the last track.
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t start = toc.tracks[i].startSector;
    ids.accurateRip1 += start;
    ids.accurateRip2 += (start ? start : 1) * (i + 1);
  }
  ids.accurateRip1 += ids.leadOut;
  ids.accurateRip2 += ids.leadOut * (count + 1);
  return ids;
}

}  // namespace rip
