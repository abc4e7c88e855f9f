// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writers of the fixed-width fields of on-disc structures that plain byte order
// (base/ByteOrder.h) does not cover: both-byte-order (ISO 9660's "7.3.3" fields: little-endian
// copy first, then big-endian) and padded text fields.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/ByteOrder.h"

namespace kit::udf {

// The descriptor writers use the plain byte-order stores by their short names.
using base::PutBE16;
using base::PutBE32;
using base::PutLE16;
using base::PutLE32;
using base::PutLE64;

inline void PutBoth16(uint8_t* p, uint16_t v) {
  PutLE16(p, v);
  PutBE16(p + 2, v);
}
inline void PutBoth32(uint8_t* p, uint32_t v) {
  PutLE32(p, v);
  PutBE32(p + 4, v);
}
// Copies text into a fixed field and fills the rest with `fill` (ISO 9660 pads a-/d-character
// fields with blanks).
inline void PutPadded(uint8_t* p, size_t field_bytes, std::string_view text, uint8_t fill) {
  const size_t n = text.size() < field_bytes ? text.size() : field_bytes;
  std::memcpy(p, text.data(), n);
  std::memset(p + n, fill, field_bytes - n);
}

}  // namespace kit::udf
