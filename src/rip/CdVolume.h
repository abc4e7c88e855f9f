// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The grab page's CD-audio volume: the volume control of the compact-disc source of the first
// speakers destination of mixer device 0. Found when the page is made, set from the page's
// volume slider, and given back its former values when the page goes away. Without such a
// control (or after a failed read or write) everything here does nothing.

#include <cstdint>
#include <vector>

#include "platform/Mixer.h"

namespace rip {

class CdVolume {
 public:
  // Finds and opens the control and remembers its channel values.
  CdVolume();
  // Restores the remembered values and closes the mixer.
  ~CdVolume();
  CdVolume(const CdVolume&) = delete;
  CdVolume& operator=(const CdVolume&) = delete;

  bool OpenCdVolume();
  void ReadCdVolume();
  void WriteCdVolume();

  bool Available() const { return mixer_ != 0; }
  uint32_t Minimum() const { return control_.minimum; }
  uint32_t Maximum() const { return control_.maximum; }
  // Reads the control; the larger of the first two channels (the only one of a mono line).
  uint32_t CurrentLevel();
  // Sets channels 0 and 1 (channel 0 alone on a mono line) to v and writes the control.
  void SetLevel(uint32_t v);

 private:
  void CloseMixer();

  platform::mixer::Handle mixer_ = 0;
  platform::mixer::ControlInfo control_{};
  uint32_t channelCount_ = 0;
  uint32_t multipleItems_ = 0;
  std::vector<uint32_t> channels_;
  uint32_t saved_[2] = {0, 0};
};

}  // namespace rip
