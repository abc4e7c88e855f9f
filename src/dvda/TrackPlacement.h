// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the information files record of a track once its group is packed, and the audio format
// codes they share with the packs.

#include <cstdint>
#include <vector>

namespace dvda {

struct TrackPlacement {
  uint64_t startPTS = 0;   // 90 kHz ticks
  uint64_t duration = 0;   // 90 kHz ticks
  uint32_t firstPack = 0;  // index within the title set's packs
  uint32_t lastPack = 0;
  bool operator==(const TrackPlacement&) const = default;
};

// The tracks of one title set in order; its last pack is the last track's lastPack.
using TitleSetTracks = std::vector<TrackPlacement>;

struct FormatCodes {
  uint8_t wordLength = 0x0F;         // 16 bits
  uint8_t samplingFrequency = 0x8F;  // 44100 Hz
  uint8_t channelAssignment = 0x01;  // stereo (0x00: mono)
};

}  // namespace dvda
