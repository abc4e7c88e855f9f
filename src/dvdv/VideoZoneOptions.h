// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the user chooses for the DVD-Video zone: whether there is one, the audio it carries and
// the television standard of its pictures; and the audio format each source format becomes.

#include <cstdint>
#include <optional>
#include <string>

namespace dvdv {

enum class ZoneAudio { kNone, kLpcm, kAc3 };
enum class VideoStandard { kPal, kNtsc };

struct ZoneOptions {
  ZoneAudio audio = ZoneAudio::kNone;
  VideoStandard standard = VideoStandard::kPal;
};

// "none", "lpcm", "ac3" and "pal", "ntsc"; nullopt for anything else.
std::optional<ZoneAudio> ParseZoneAudio(const std::string& text);
std::optional<VideoStandard> ParseVideoStandard(const std::string& text);
const char* ZoneAudioName(ZoneAudio audio);
const char* VideoStandardName(VideoStandard standard);

// The zone's audio: DVD-Video LPCM carries 48 or 96 kHz only, so the other rates are resampled
// to the next of those; AC-3 is always 48 kHz at 448 kbit/s and 16-bit, LPCM keeps a stereo
// source's width (see ZoneFormatFor).
struct ZoneAudioFormat {
  uint32_t sampleRate = 48000;
  uint16_t bitsPerSample = 16;
  uint16_t channels = 2;
};
inline constexpr int64_t kAc3BitRate = 448000;
ZoneAudioFormat ZoneFormatFor(ZoneAudio audio, uint32_t sourceRate, uint16_t source_bits,
                              uint16_t channels);

// The pictures: 720x576 at 25 frames per second, or 720x480 at 30000/1001.
struct PictureFormat {
  int width = 720;
  int height = 576;
  int frameRateNum = 25;
  int frameRateDen = 1;
  int gop_frames = 15;  // the longest group of pictures a DVD-Video player accepts
};
PictureFormat PictureFormatFor(VideoStandard standard);

}  // namespace dvdv
