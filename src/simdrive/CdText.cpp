// SPDX-License-Identifier: GPL-3.0-or-later
#include "simdrive/CdText.h"

#include <algorithm>
#include <array>
#include <string>

namespace simdrive {

namespace {

constexpr std::size_t kPack_bytes = 18;
constexpr std::size_t kText_bytes = 12;
constexpr std::uint8_t kTitle = 0x80, kPerformer = 0x81, kSizeInfo = 0x8F;

struct Packs {
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 16> perType{};  // packs of types 0x80 to 0x8F

  void Add(std::uint8_t type, std::uint8_t track, std::uint8_t position, const std::uint8_t* text) {
    std::uint8_t pack[kPack_bytes] = {};
    pack[0] = type;
    pack[1] = track;
    pack[2] = static_cast<std::uint8_t>(bytes.size() / kPack_bytes);  // sequence number
    pack[3] = position;                                               // block 0, one byte a char
    std::copy(text, text + kText_bytes, pack + 4);
    const std::uint16_t crc = CdTextCrc(pack);
    pack[16] = static_cast<std::uint8_t>(crc >> 8);
    pack[17] = static_cast<std::uint8_t>(crc);
    bytes.insert(bytes.end(), pack, pack + kPack_bytes);
    perType[type - 0x80]++;
  }

  // The strings of one type (the album's first, then each track's, each ended by a zero byte)
  // cut into packs of 12 bytes; each pack names the track whose text it starts in and how many
  // characters of that text came before it (15 for 15 or more).
  void AddText(std::uint8_t type, const std::vector<std::pair<std::uint8_t, std::string>>& texts) {
    std::vector<std::uint8_t> run;
    std::vector<std::pair<std::uint8_t, std::size_t>> owner;  // per byte: track, its index
    for (const auto& [track, text] : texts) {
      for (std::size_t i = 0; i <= text.size(); ++i) {
        run.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
        owner.emplace_back(track, i);
      }
    }
    for (std::size_t at = 0; at < run.size(); at += kText_bytes) {
      std::uint8_t chunk[kText_bytes] = {};
      std::copy(run.begin() + static_cast<long>(at),
                run.begin() + static_cast<long>(std::min(run.size(), at + kText_bytes)), chunk);
      Add(type, owner[at].first,
          static_cast<std::uint8_t>(std::min<std::size_t>(owner[at].second, 15)), chunk);
    }
  }
};

}  // namespace

std::uint16_t Crc16(const std::uint8_t* bytes, std::size_t n) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= static_cast<std::uint16_t>(bytes[i] << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return static_cast<std::uint16_t>(~crc);
}

std::vector<std::uint8_t> CdTextPacks(const CueDisc& disc) {
  bool any = !disc.title.empty() || !disc.performer.empty();
  for (const auto& t : disc.tracks) any = any || !t.title.empty() || !t.performer.empty();
  if (!any || disc.tracks.empty()) return {};
  std::vector<std::pair<std::uint8_t, std::string>> titles{{0, disc.title}},
      performers{{0, disc.performer}};
  bool trackPerformers = !disc.performer.empty();
  for (const auto& t : disc.tracks) {
    if (!t.audio) continue;
    titles.emplace_back(t.number, t.title);
    performers.emplace_back(t.number, t.performer);
    trackPerformers = trackPerformers || !t.performer.empty();
  }
  Packs packs;
  packs.AddText(kTitle, titles);
  if (trackPerformers) packs.AddText(kPerformer, performers);
  // Size information: three packs of 12 bytes of one 36-byte record.
  std::uint8_t first = 0, last = 0;
  for (const auto& t : disc.tracks) {
    if (!t.audio) continue;
    if (!first) first = t.number;
    last = t.number;
  }
  packs.perType[kSizeInfo - 0x80] = 3;
  std::uint8_t info[36] = {};
  info[0] = 0x00;  // ISO 8859-1
  info[1] = first;
  info[2] = last;
  info[3] = 0x00;  // no copy protection flags
  std::copy(packs.perType.begin(), packs.perType.end(), info + 4);
  info[20] = static_cast<std::uint8_t>(packs.bytes.size() / kPack_bytes + 3 - 1);  // last sequence
  info[28] = 0x09;                                                                 // English
  for (std::uint8_t i = 0; i < 3; ++i) packs.Add(kSizeInfo, i, 0, info + i * kText_bytes);
  return packs.bytes;
}

}  // namespace simdrive
