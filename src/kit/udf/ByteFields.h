#pragma once
// Writers of the fixed-width fields of on-disc structures: little-endian (UDF, ISO 9660's
// "7.3.1" fields), big-endian (ISO 9660's "7.3.2" fields) and both-byte-order (ISO 9660's
// "7.3.3" fields: little-endian copy first, then big-endian).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kit::udf {

inline void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutLE64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutBE16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void PutBE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}
inline void PutBoth16(uint8_t* p, uint16_t v) {
  PutLE16(p, v);
  PutBE16(p + 2, v);
}
inline void PutBoth32(uint8_t* p, uint32_t v) {
  PutLE32(p, v);
  PutBE32(p + 4, v);
}
inline uint16_t GetLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t GetLE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Copies text into a fixed field and fills the rest with `fill` (ISO 9660 pads a-/d-character
// fields with blanks).
inline void PutPadded(uint8_t* p, size_t fieldBytes, std::string_view text, uint8_t fill) {
  const size_t n = text.size() < fieldBytes ? text.size() : fieldBytes;
  std::memcpy(p, text.data(), n);
  std::memset(p + n, fill, fieldBytes - n);
}

}  // namespace kit::udf
