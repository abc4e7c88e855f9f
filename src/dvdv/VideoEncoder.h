// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The heavy half of the DVD-Video zone, its still pictures (FreeType, fontconfig) and its titles
// (libavcodec, libavformat, libsoxr), lives in a module of its own, merivox-video-encoder.so,
// that a program loads the first time it makes a zone. Those libraries bring about a hundred
// more with them, and a program that only authors, burns or reads DVD-Audio then starts in a
// fraction of the memory.
//
// The module lies in lib/merivox beside the programs' bin folder: in the build tree
// (build/bin, build/tests and build/lib/merivox) as in an installation (/usr/bin and
// /usr/lib/merivox). It is built from the same tree as the program that loads it, so the table
// below passes C++ types; its entry point's name carries the table's version, and the module
// must say the program's own build version.
//
//   std::string error;
//   const dvdv::VideoEncoder* encoder = dvdv::LoadVideoEncoder(&error);
//   if (!encoder) ... error ...
//   encoder->renderStill(text, format, &error) ...

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "dvdv/StillPicture.h"
#include "dvdv/TitleEncoder.h"
#include "dvdv/VideoZoneOptions.h"

namespace dvdv {

struct VideoEncoder {
  const char* buildVersion;  // merivox::Version() of the module's build
  std::optional<Picture> (*renderStill)(const StillText& text, const PictureFormat& format,
                                        std::string* error);
  bool (*encodeTitle)(const std::vector<dvda::WavSource*>& tracks, const ZoneOptions& options,
                      const Picture& still, const std::string& path, const std::atomic<bool>& abort,
                      const EncodeProgress& progress, EncodedTitle* title, std::string* error);
};

// The module's one exported function; a new name whenever VideoEncoder changes.
inline constexpr const char* kVideoEncoderEntry = "merivox_video_encoder_1";
using VideoEncoderEntry = const VideoEncoder* (*)();

// The module's file name, and where this program looks for it.
inline constexpr const char* kVideoEncoderFile = "merivox-video-encoder.so";
std::string VideoEncoderPath();

// Loads the module once per process (it stays loaded); later calls give the same answer.
// nullptr with `error` set when it is missing, cannot be loaded or is of another build.
const VideoEncoder* LoadVideoEncoder(std::string* error);

}  // namespace dvdv
