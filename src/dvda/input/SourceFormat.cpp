// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/input/SourceFormat.h"

namespace dvda {

// Accepts exactly six rates, given in hertz; every other value, 0 included, is refused.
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

}  // namespace dvda
