// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvdv/VideoZoneOptions.h"

namespace dvdv {

std::optional<ZoneAudio> ParseZoneAudio(const std::string& text) {
  if (text == "none") return ZoneAudio::kNone;
  if (text == "lpcm") return ZoneAudio::kLpcm;
  if (text == "ac3") return ZoneAudio::kAc3;
  return std::nullopt;
}

std::optional<VideoStandard> ParseVideoStandard(const std::string& text) {
  if (text == "pal") return VideoStandard::kPal;
  if (text == "ntsc") return VideoStandard::kNtsc;
  return std::nullopt;
}

const char* ZoneAudioName(ZoneAudio audio) {
  switch (audio) {
    case ZoneAudio::kLpcm:
      return "lpcm";
    case ZoneAudio::kAc3:
      return "ac3";
    case ZoneAudio::kNone:
      break;
  }
  return "none";
}

const char* VideoStandardName(VideoStandard standard) {
  return standard == VideoStandard::kNtsc ? "ntsc" : "pal";
}

ZoneAudioFormat ZoneFormatFor(ZoneAudio audio, uint32_t sourceRate, uint16_t sourceBits,
                              uint16_t channels) {
  ZoneAudioFormat format;
  format.channels = channels == 1 ? 1 : 2;
  if (audio == ZoneAudio::kAc3) {
    format.sampleRate = 48000;
    format.bitsPerSample = 16;
    return format;
  }
  // 44.1 and 48 kHz become 48 kHz; 88.2 kHz and above 96 kHz.
  format.sampleRate = sourceRate <= 48000 ? 48000 : 96000;
  // 16 bits whatever the source: libavformat's DVD muxer cuts 20- and 24-bit LPCM packets at a
  // sample frame, not at the two-frame groups those widths are stored in, and players then
  // decode every packet after the first from the wrong byte.
  (void)sourceBits;
  format.bitsPerSample = 16;
  return format;
}

PictureFormat PictureFormatFor(VideoStandard standard) {
  if (standard == VideoStandard::kNtsc) return {720, 480, 30000, 1001, 18};
  return {};
}

}  // namespace dvdv
