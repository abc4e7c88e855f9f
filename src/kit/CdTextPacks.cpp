// SPDX-License-Identifier: GPL-3.0-or-later
#include "kit/CdTextPacks.h"

#include <string>

namespace kit {

namespace {

constexpr std::size_t kPack_bytes = 18;
constexpr std::size_t kText_bytes = 12;
constexpr std::uint8_t kTitle = 0x80, kPerformer = 0x81, kSizeInformation = 0x8F;
constexpr std::uint8_t kIso8859_1 = 0x00, kAscii = 0x01;

// The block a pack belongs to (bits 4-6 of its fourth byte) and whether its characters take
// two bytes (bit 7).
int Block(const std::uint8_t* pack) { return (pack[3] >> 4) & 0x07; }
bool DoubleByte(const std::uint8_t* pack) { return (pack[3] & 0x80) != 0; }

std::string Utf8FromLatin1(const std::string& latin1) {
  std::string utf8;
  for (const char c : latin1) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

}  // namespace

bool ReadCdTextPacks(const std::uint8_t* packs, std::size_t size_bytes, CdText* text) {
  const std::size_t count = size_bytes / kPack_bytes;
  // The character set, from the first size-information pack of block 0 (ISO 8859-1 when the
  // disc has none).
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* pack = packs + i * kPack_bytes;
    if (Block(pack) != 0) continue;
    if (DoubleByte(pack)) return false;
    if (pack[0] == kSizeInformation && pack[1] == 0) {
      if (pack[4] != kIso8859_1 && pack[4] != kAscii) return false;
      break;
    }
  }
  CdText read;
  std::uint8_t type = 0;
  std::string pending;  // the text the last pack ended inside
  unsigned track = 0;   // the track `pending` belongs to
  const auto field = [&read](std::uint8_t type, unsigned track) -> std::string* {
    if (track == 0) return type == kTitle ? &read.albumTitle : &read.albumPerformer;
    if (track > kMaxTracks) return nullptr;
    return type == kTitle ? &read.titles[track - 1] : &read.performers[track - 1];
  };
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* pack = packs + i * kPack_bytes;
    if (Block(pack) != 0 || (pack[0] != kTitle && pack[0] != kPerformer)) continue;
    if (pack[0] != type) pending.clear();
    type = pack[0];
    track = pack[1];
    for (std::size_t k = 0; k < kText_bytes; ++k) {
      const char c = static_cast<char>(pack[4 + k]);
      if (c != '\0') {
        pending += c;
        continue;
      }
      if (std::string* value = field(type, track)) {
        const std::string* previous = track > 0 ? field(type, track - 1) : nullptr;
        *value = pending == "\t" && previous ? *previous : Utf8FromLatin1(pending);
      }
      pending.clear();
      ++track;
    }
  }
  *text = read;
  return true;
}

}  // namespace kit
