// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Times on an audio CD, as the grab page, the CD player and the command line show them. A CD
// counts time in frames (one sector each), 75 to the second; a shown time is either
// minutes:seconds.hundredths, the frames converted (x 100 / 75, rounded down), or
// minutes:seconds:frames as a CUE sheet and a drive give it. Minutes take two digits or more.

#include <cstdint>
#include <string>

namespace base {

// One CD-DA sector (one frame): 588 stereo samples of 16 bits.
inline constexpr std::uint32_t kCdSector_bytes = 2352;

inline constexpr std::uint64_t kFramesPerSecond = 75;
inline constexpr std::uint64_t kFramesPerMinute = 60 * kFramesPerSecond;

// A time of `frames` in hundredths of a second (rounded down).
constexpr std::uint64_t FramesToHundredths(std::uint64_t frames) {
  return frames / kFramesPerSecond * 100 + frames % kFramesPerSecond * 100 / kFramesPerSecond;
}

// The frame count of a minute:second:frame time.
constexpr std::uint64_t MsfToFrames(std::uint64_t minute, std::uint64_t second,
                                    std::uint64_t frame) {
  return minute * kFramesPerMinute + second * kFramesPerSecond + frame;
}

// "MM:SS.hh": 600 frames read "00:08.00", 674 frames "00:08.98".
std::string HundredthsText(std::uint64_t frames);

// "MM:SS:FF": 674 frames read "00:08:74".
std::string MsfText(std::uint64_t frames);

}  // namespace base
