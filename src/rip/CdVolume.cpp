// SPDX-License-Identifier: GPL-3.0-or-later
#include "rip/CdVolume.h"

#include <algorithm>

namespace mx = platform::mixer;

namespace rip {

CdVolume::CdVolume() {
  if (!OpenCdVolume()) return;
  ReadCdVolume();
  // A failed read closes the mixer, so this second test lets only values that were really read
  // become the ones to restore.
  if (mixer_ && !channels_.empty()) {
    saved_[0] = channels_[0];
    if (channels_.size() > 1) saved_[1] = channels_[1];
  }
}

CdVolume::~CdVolume() {
  if (!mixer_) return;
  // An open mixer implies at least one channel, because OpenCdVolume refuses a source with none;
  // the index needs no check of its own.
  channels_[0] = saved_[0];
  if (channels_.size() > 1) channels_[1] = saved_[1];
  WriteCdVolume();
  CloseMixer();
}

void CdVolume::CloseMixer() {
  if (mixer_) mx::Close(mixer_);
  mixer_ = 0;
}

bool CdVolume::OpenCdVolume() {
  CloseMixer();
  mx::GetNumDevices();
  if (mx::Open(0, &mixer_) != mx::kMixerOk) {
    mixer_ = 0;
    return false;
  }
  mx::DeviceCaps caps;
  if (mx::GetDeviceCaps(mixer_, &caps) != mx::kMixerOk) {
    CloseMixer();
    return false;
  }
  // The first speakers destination, then its first compact-disc source.
  mx::LineInfo destination;
  bool found = false;
  // Testing found before each lookup leaves the matching line in destination; a failed lookup ends
  // the search with found still false.
  for (uint32_t d = 0; d < caps.destinations && !found; ++d) {
    if (mx::GetLineInfoByDestination(mixer_, d, &destination) != mx::kMixerOk) break;
    found = destination.componentType == mx::kComponentTypeDstSpeakers;
  }
  if (!found) {
    CloseMixer();
    return false;
  }
  mx::LineInfo source;
  found = false;
  for (uint32_t s = 0; s < destination.connections && !found; ++s) {
    if (mx::GetLineInfoBySource(mixer_, destination.destination, s, &source) != mx::kMixerOk) break;
    found = source.componentType == mx::kComponentTypeSrcCompactDisc;
  }
  // The order matters: source holds a compact-disc line only when found is true, so the control is
  // looked up after that test.
  if (!found ||
      mx::GetLineControlByType(mixer_, source.lineId, mx::kControlTypeVolume, &control_) !=
          mx::kMixerOk ||
      source.channels == 0) {
    CloseMixer();
    return false;
  }
  channelCount_ = source.channels;
  multipleItems_ = control_.multipleItems;
  channels_.assign(channelCount_, 0);
  return true;
}

void CdVolume::ReadCdVolume() {
  if (!mixer_) return;
  if (mx::GetControlValues(mixer_, control_.controlId, channelCount_, multipleItems_,
                           channels_.data()) != mx::kMixerOk)
    CloseMixer();
}

void CdVolume::WriteCdVolume() {
  if (!mixer_) return;
  if (mx::SetControlValues(mixer_, control_.controlId, channelCount_, multipleItems_,
                           channels_.data()) != mx::kMixerOk)
    CloseMixer();
}

// Closing the mixer leaves channels_ as it was, so without a mixer this gives the buffer's last
// contents, or 0 if no control was ever opened. Channels at 300 and 500 give 500.
uint32_t CdVolume::CurrentLevel() {
  ReadCdVolume();
  if (channels_.empty()) return 0;
  return channels_.size() > 1 ? std::max(channels_[0], channels_[1]) : channels_[0];
}

void CdVolume::SetLevel(uint32_t v) {
  if (!mixer_) return;
  channels_[0] = v;
  // Both channels get the same value, so a difference between them is lost until the destructor
  // restores it; further channels are written back as last read.
  if (channels_.size() > 1) channels_[1] = v;
  WriteCdVolume();
}

}  // namespace rip
