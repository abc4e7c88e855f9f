// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The CD-Text a pressed disc carries in its lead-in, built from the sheet's TITLE and PERFORMER
// lines: packs of 18 bytes (type, track, sequence number, character position, 12 bytes of
// text, CRC), one block in ISO 8859-1 and English, with its three size-information packs.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "simdrive/CueTracks.h"

namespace simdrive {

// The packs, as READ TOC/PMA/ATIP format 5 returns them after its four-byte header; empty when
// the sheet names no title or performer.
std::vector<std::uint8_t> CdTextPacks(const CueDisc& disc);

// The CRC of a pack's first 16 bytes as the pack carries it (CRC-16 with the polynomial
// x^16 + x^12 + x^5 + 1, inverted), as the Q subchannel carries its own over its first 10.
std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t n);
inline std::uint16_t CdTextCrc(const std::uint8_t* pack) { return Crc16(pack, 16); }

}  // namespace simdrive
