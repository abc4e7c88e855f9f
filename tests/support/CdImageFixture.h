// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Audio-CD images made by the tests: a CUE sheet and its BIN in a fresh temporary directory,
// every sector filled with bytes that depend on its track, its index and the byte's offset, so
// that a sector read from the wrong place, swapped or shifted never matches.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/CdImageWriter.h"
#include "kit/CueSheet.h"
#include "support/TempDir.h"

namespace testing_support {

inline std::uint8_t SectorByte(std::uint32_t track, std::uint32_t index, std::uint32_t offset) {
  std::uint32_t x = track * 0x9E3779B1u ^ index * 0x85EBCA77u ^ offset * 0xC2B2AE3Du;
  x ^= x >> 15;
  x *= 0x2C1B3C6Du;
  x ^= x >> 12;
  return static_cast<std::uint8_t>(x);
}

struct FixtureTrack {
  bool audio = true;
  std::uint32_t sectors = 75;
};

// Writes dir/name.cue and dir/name.bin with the tracks; returns the CUE's path.
inline std::string MakeCdImage(const std::filesystem::path& dir,
                               const std::vector<FixtureTrack>& tracks,
                               const std::string& name = "disc") {
  std::vector<kit::CdImageTrack> image;
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    kit::CdImageTrack track;
    track.audio = tracks[t].audio;
    track.sectors = tracks[t].sectors;
    const auto number = static_cast<std::uint32_t>(t + 1);
    track.fill = [number](std::uint32_t index, std::uint8_t* sector) {
      for (std::uint32_t k = 0; k < 2352; ++k) sector[k] = SectorByte(number, index, k);
    };
    image.push_back(std::move(track));
  }
  const std::string cue = (dir / (name + ".cue")).string();
  auto status = kit::WriteCdImage(cue, image);
  EXPECT_TRUE(status.ok()) << status.text;
  return cue;
}

// The bytes the image holds for sectors [first, first + count) of the BIN.
inline std::vector<std::uint8_t> BinBytes(const std::string& cue, std::uint32_t first,
                                          std::uint32_t count) {
  std::ifstream in(kit::CueDataFilePath(cue), std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * 2352);
  in.seekg(static_cast<std::streamoff>(first) * 2352);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

inline std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
}

}  // namespace testing_support
