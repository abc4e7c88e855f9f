// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the "cdaudio" device plays from: a CD drive or an audio-CD image. The medium itself is
// made by the opener its user installs (the CD player's reads through the drive kit), so that
// this folder stays free of the kit. Sector addresses are logical sector numbers: 0 is the first
// sector of the program area (00:02:00 on the disc).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/DiscTime.h"

namespace platform {

struct CdAudioTrack {
  int32_t firstSector = 0;
  int32_t lastSector = 0;  // included
  bool audio = true;
};

class CdAudioMedium {
 public:
  virtual ~CdAudioMedium() = default;

  virtual bool TrayOpen() = 0;
  // A readable disc in a closed tray.
  virtual bool HasDisc() = 0;
  // The tracks of the disc in the tray, in disc order; empty without a disc.
  virtual std::vector<CdAudioTrack> Tracks() = 0;
  // Reads sectors of CD-DA (base::kCdSector_bytes each); false when they cannot be read.
  virtual bool ReadAudio(int32_t sector, uint32_t count, uint8_t* out) = 0;
  // Both block until the tray has moved; false when the drive refuses.
  virtual bool OpenTray() = 0;
  virtual bool CloseTray() = 0;
  // Whether ReadAudio waits for a drive (and so must not run on the GUI thread); the state
  // queries above never do: a drive's state is kept up to date by a thread of its own.
  virtual bool ReadsWaitForDrive() const { return false; }
};

// Opens the medium of a drive name (a device node or a CD image) for the "open" command; null
// when the name names no drive it can read. imageTrayClose_ms: how long closing an image drive's
// tray takes.
using CdAudioMediumOpener =
    std::function<std::shared_ptr<CdAudioMedium>(const std::string& name, int imageTrayClose_ms)>;

// Installs the opener of later "open" commands; without one no drive name can be opened.
void SetCdAudioMediumOpener(CdAudioMediumOpener opener);

inline constexpr int32_t kCdFramesPerSecond = 75;
inline constexpr int32_t kCdLeadIn_sectors = 150;  // 00:02:00 is sector 0

}  // namespace platform
