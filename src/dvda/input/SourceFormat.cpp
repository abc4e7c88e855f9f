// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/input/SourceFormat.h"

#include <cstdio>

namespace dvda {

bool IsSupportedRate(std::uint32_t sampleRate) {
  switch (sampleRate) {
    case 44100:
    case 48000:
    case 88200:
    case 96000:
    case 176400:
    case 192000:
      return true;
    default:
      return false;
  }
}

std::string DescribeFormat(const SourceFormat& format) {
  char rate[32];
  if (format.sampleRate % 1000 == 0)
    std::snprintf(rate, sizeof rate, "%u kHz", format.sampleRate / 1000);
  else
    std::snprintf(rate, sizeof rate, "%.1f kHz", format.sampleRate / 1000.0);
  std::string channels = format.channels == 1   ? "mono"
                         : format.channels == 2 ? "stereo"
                                                : std::to_string(format.channels) + " channels";
  return std::to_string(format.bitsPerSample) + "-bit " + rate + " " + channels;
}

}  // namespace dvda
