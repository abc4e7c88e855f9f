// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/DiscTime.h"

#include <cstdio>

namespace base {

// Turns a frame count into text by whole-number division, so a shown time is cut and not rounded
// up. Minutes don't wrap into hours: 270000 frames, one hour, read "60:00.00".
std::string HundredthsText(std::uint64_t frames) {
  char text[48];
  std::snprintf(
      text, sizeof text, "%02llu:%02llu.%02llu",
      static_cast<unsigned long long>(frames / kFramesPerMinute),
      static_cast<unsigned long long>(frames / kFramesPerSecond % 60),
      static_cast<unsigned long long>(frames % kFramesPerSecond * 100 / kFramesPerSecond));
  return text;
}

std::string MsfText(std::uint64_t frames) {
  // Even the largest 64-bit count gives 16 minute digits, 23 bytes with the rest.
  char text[48];
  std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu",
                static_cast<unsigned long long>(frames / kFramesPerMinute),
                static_cast<unsigned long long>(frames / kFramesPerSecond % 60),
                static_cast<unsigned long long>(frames % kFramesPerSecond));
  return text;
}

}  // namespace base
