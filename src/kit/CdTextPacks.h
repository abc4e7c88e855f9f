// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The titles and performers of a disc's CD-Text, read from the packs a drive returns for READ
// TOC/PMA/ATIP format 5. Each pack (18 bytes) carries 12 bytes of one type's texts, run
// together and each ended by a zero byte, the album's first and then each track's in turn; the
// pack names the track whose text its first byte belongs to. A track without a text still has
// its zero byte, so that the texts after it keep their tracks (libcdio's own reader skips such
// empty texts and gives the track the next one's). A text of one TAB repeats the previous
// track's. Only the first block is read, in ISO 8859-1 or ASCII, as UTF-8.

#include <cstddef>
#include <cstdint>

#include "kit/StarBurn.h"

namespace kit {

// Fills *text from `packs` (the reply after its 4-byte header, `size_bytes` long); false, with
// *text untouched, when the first block's characters are of another set (double-byte ones).
bool ReadCdTextPacks(const std::uint8_t* packs, std::size_t size_bytes, CdText* text);

}  // namespace kit
