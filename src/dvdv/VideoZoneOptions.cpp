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

ZoneAudioFormat ZoneFormatFor(ZoneAudio audio, uint32_t sourceRate, uint16_t source_bits,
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
  // The source's width: 16 bits stay 16, 20 and 24 bits go as 24 (a 20-bit sample is exact in
  // 24). Mono stays 16-bit: players disagree on how 24-bit mono is grouped (VLC reads groups of
  // four samples, libavcodec and the format's descriptions two), so one of them would play noise.
  format.bitsPerSample = source_bits > 16 && format.channels == 2 ? 24 : 16;
  return format;
}

PictureFormat PictureFormatFor(VideoStandard standard) {
  if (standard == VideoStandard::kNtsc) return {720, 480, 30000, 1001, 18};
  return {};
}

}  // namespace dvdv
