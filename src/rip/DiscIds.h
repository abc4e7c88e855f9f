// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The identities of an audio CD that rip logs and databases use, from its table of contents
// alone (no network): the MusicBrainz and freedb disc IDs (through libdiscid) and the
// AccurateRip disc IDs.
//
// A CD-Extra (audio, then a data session) counts only its audio session: its lead-out is where
// the audio session ends, the data session's start minus 11,400 sectors, as libdiscid's own
// reader gives it. A data track in front of the audio (a mixed-mode disc) counts as a track.

#include <cstdint>
#include <string>

#include "kit/StarBurn.h"

namespace rip {

struct DiscIds {
  std::string musicBrainz;  // 28 characters; empty when the table cannot give one
  std::string freedb;       // 8 hexadecimal digits
  std::uint32_t accurateRip1 = 0;
  std::uint32_t accurateRip2 = 0;
  std::uint32_t tracks = 0;   // tracks counted
  std::uint32_t leadOut = 0;  // the counted session's lead-out sector

  // "dBAR-005-0001b2f5-000b6c3d-3c0a8d05.bin", the name of the disc's AccurateRip record.
  std::string AccurateRipName() const;
};

DiscIds ComputeDiscIds(const kit::TocInformation& toc);

}  // namespace rip
