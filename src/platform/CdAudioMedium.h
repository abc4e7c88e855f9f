#pragma once
// What the "cdaudio" device plays from: a CD drive or an audio-CD image, read through libcdio.
// Sector addresses are logical sector numbers: 0 is the first sector of the program area
// (00:02:00 on the disc).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
  // Reads sectors of 2352 bytes of CD-DA; false when they cannot be read.
  virtual bool ReadAudio(int32_t sector, uint32_t count, uint8_t* out) = 0;
  // Both block until the tray has moved; false when the drive refuses.
  virtual bool OpenTray() = 0;
  virtual bool CloseTray() = 0;

  // A drive for a device node, an image drive for anything else; null when the name names
  // neither an existing device nor a readable image file.
  static std::shared_ptr<CdAudioMedium> Open(const std::string& name, int imageTrayCloseMs);
};

inline constexpr uint32_t kCdSectorBytes = 2352;
inline constexpr int32_t kCdFramesPerSecond = 75;
inline constexpr int32_t kCdLeadInSectors = 150;  // 00:02:00 is sector 0

}  // namespace platform
