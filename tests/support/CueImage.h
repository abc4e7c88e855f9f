// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes small audio-CD images (CUE sheet + BIN) for tests. Every audio sample is a function of
// its place on the disc, so a reader can tell which sector and which sample it got.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace cue_image {

inline constexpr uint32_t kSector_bytes = 2352;

struct Track {
  uint32_t sectors = 75;  // one second
  bool audio = true;
  bool silent = false;  // all zero bytes, left as a hole in the BIN (long tracks cost nothing)
};

// The left and right sample at sample index i (0..587) of disc sector s (0 = 00:02:00).
inline int16_t Left(uint32_t s, uint32_t i) { return static_cast<int16_t>((s * 588 + i) * 7); }
inline int16_t Right(uint32_t s, uint32_t i) { return static_cast<int16_t>(~(s * 588 + i)); }

// The 2352 bytes of a disc sector as the image holds them.
inline std::vector<uint8_t> SectorBytes(uint32_t s, bool audio = true) {
  std::vector<uint8_t> bytes(kSector_bytes, 0);
  if (!audio) {
    for (uint32_t i = 0; i < kSector_bytes; ++i) bytes[i] = static_cast<uint8_t>(0xA5 ^ i);
    return bytes;
  }
  for (uint32_t i = 0; i < 588; ++i) {
    uint16_t l = static_cast<uint16_t>(Left(s, i)), r = static_cast<uint16_t>(Right(s, i));
    bytes[i * 4 + 0] = static_cast<uint8_t>(l);
    bytes[i * 4 + 1] = static_cast<uint8_t>(l >> 8);
    bytes[i * 4 + 2] = static_cast<uint8_t>(r);
    bytes[i * 4 + 3] = static_cast<uint8_t>(r >> 8);
  }
  return bytes;
}

inline std::string Msf(uint32_t sectors) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", sectors / 4500, sectors / 75 % 60,
                sectors % 75);
  return text;
}

// Writes <dir>/<name>.cue and <dir>/<name>.bin; returns the CUE sheet's path.
inline std::filesystem::path Write(const std::filesystem::path& dir, const std::string& name,
                                   const std::vector<Track>& tracks) {
  std::filesystem::create_directories(dir);
  std::filesystem::path bin = dir / (name + ".bin"), cue = dir / (name + ".cue");
  std::ofstream b(bin, std::ios::binary), c(cue);
  c << "FILE \"" << bin.filename().string() << "\" BINARY\n";
  uint32_t at = 0;
  for (size_t t = 0; t < tracks.size(); ++t) {
    char line[64];
    std::snprintf(line, sizeof line, "  TRACK %02zu %s\n", t + 1,
                  tracks[t].audio ? "AUDIO" : "MODE1/2352");
    c << line << "    INDEX 01 " << Msf(at) << "\n";
    if (tracks[t].silent) {
      b.seekp(std::streamoff{at + tracks[t].sectors} * kSector_bytes);
    } else {
      for (uint32_t s = 0; s < tracks[t].sectors; ++s) {
        auto bytes = SectorBytes(at + s, tracks[t].audio);
        b.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      }
    }
    at += tracks[t].sectors;
  }
  if (!tracks.empty() && tracks.back().silent) {  // make the hole at the end part of the file
    b.seekp(std::streamoff{at} * kSector_bytes - 1);
    b.put('\0');
  }
  return cue;
}

}  // namespace cue_image
