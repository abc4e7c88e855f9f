// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-video-encoder.so: the still pictures and the titles of the DVD-Video zone, behind the
// one function a program looks up when it loads the module (see VideoEncoder.h).
#include "dvdv/StillPicture.h"
#include "dvdv/TitleEncoder.h"
#include "dvdv/VideoEncoder.h"
#include "merivox/Version.h"

extern "C" __attribute__((visibility("default"))) const dvdv::VideoEncoder*
merivox_video_encoder_1() {
  static const dvdv::VideoEncoder encoder{merivox::Version(), &dvdv::RenderStill,
                                          &dvdv::EncodeTitle};
  return &encoder;
}
