// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "base/DiscTime.h"

namespace {

// Hundredths are frames * 100 / 75 rounded down, so 74 frames give 98.67 and show as 98. The last
// row is 1,913,416 frames: 25,512 whole seconds, or 425:12, and 16 frames over, which show as 21
// hundredths or as frame 16.
TEST(DiscTime, FramesShowAsHundredthsOrAsFrames) {
  struct Case {
    std::uint64_t frames;
    const char* hundredths;
    const char* msf;
  } cases[] = {
      {0, "00:00.00", "00:00:00"},
      {1, "00:00.01", "00:00:01"},
      {74, "00:00.98", "00:00:74"},  // the last frame of a second is not a whole second
      {600, "00:08.00", "00:08:00"},
      {674, "00:08.98", "00:08:74"},
      {5 * 525, "00:35.00", "00:35:00"},
      {60 * 75 - 1, "00:59.98", "00:59:74"},
      {100 * 60 * 75 + 150, "100:02.00", "100:02:00"},  // past 99 minutes, nothing wraps
      {1'913'266 + 150, "425:12.21", "425:12:16"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base::HundredthsText(c.frames), c.hundredths) << c.frames;
    EXPECT_EQ(base::MsfText(c.frames), c.msf) << c.frames;
  }
  EXPECT_EQ(base::FramesToHundredths(600), 800u);
  EXPECT_EQ(base::FramesToHundredths(74), 98u);
  // Two seconds are 2 * 75 = 150 frames: the conversion is a plain count, with no lead-in taken
  // off.
  EXPECT_EQ(base::MsfToFrames(0, 2, 0), 150u);
  EXPECT_EQ(base::MsfToFrames(4, 32, 37), 4u * 4500 + 32 * 75 + 37);
}

}  // namespace
