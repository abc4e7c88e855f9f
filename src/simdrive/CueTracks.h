// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tracks of an audio-CD image as a pressed disc holds them: a CUE sheet's TRACK, INDEX 00
// and 01 lines over one BINARY file of 2352-byte sectors (2048 for MODE1/2048 tracks), and what
// its subchannels and CD-Text carry: CATALOG, ISRC, TITLE and PERFORMER.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace simdrive {

struct CueTrack {
  std::uint8_t number = 0;
  bool audio = true;
  std::uint32_t startSector = 0;  // on the disc (0 = 00:02:00)
  std::uint32_t sectors = 0;
  std::uint64_t fileOffset = 0;  // of its first sector in the BIN
  std::uint32_t sector_bytes = 2352;
  std::uint8_t session = 1;
  // Where its pregap (INDEX 00) starts on the disc, when the sheet gives one: those sectors
  // lie before startSector, in the track before it.
  std::optional<std::uint32_t> pregapStart;
  std::string title, performer, isrc;
};

struct CueDisc {
  std::string binPath;
  std::vector<CueTrack> tracks;
  std::uint32_t leadOut = 0;  // first sector after the last track
  // Set for a two-session disc: the second session's first sector.
  std::uint32_t lastSessionStart = 0;
  std::string title, performer, catalog;  // the album's
};

// Reads the sheet; nullopt with *error for a sheet it cannot use. With `extra`, the disc gets a
// second session: the sheet's trailing data tracks (or one data track of 300 sectors when it
// has none) follow the first session's lead-out, lead-in and pregap, as on a CD-Extra disc.
std::optional<CueDisc> ReadCueDisc(const std::string& cuePath, bool extra, std::string* error);

// Sectors between the last sector of a first session and the first of the second: the
// lead-out (6750), the next lead-in (4500) and the first track's pregap (150).
inline constexpr std::uint32_t kSessionGap_sectors = 11400;

}  // namespace simdrive
