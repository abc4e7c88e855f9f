// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The burning side of a drive, as one drive object uses it: media and tray state, medium lock,
// disc and track information, blanking, writing one track, closing, eject. Optical drives and
// DVD image drives share one implementation over libburn (LibburnDrive.cpp); tests install
// scripted ones through SetBurnBackendFactory.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "kit/Drive.h"
#include "kit/Status.h"

namespace kit {

// What READ DISC INFORMATION tells (SCSI MMC): the parts the kit's users look at.
enum class DiscStatus : std::uint8_t { Empty, Blank, Appendable, Full, Unknown };

struct DiscInformation {
  DiscStatus status = DiscStatus::Unknown;
  bool erasable = false;           // the medium can be blanked
  std::uint32_t sessions = 0;      // sessions recorded
  std::uint32_t used_sectors = 0;  // sectors the recorded sessions occupy
  // Sectors the whole medium holds once blank (the drive's format capacity for rewritable
  // media, the free space of a blank write-once one); 0 when the drive cannot tell.
  std::uint32_t capacity_sectors = 0;
};

// What READ TRACK INFORMATION tells of one track (255: the incomplete track to come).
struct TrackInformation {
  std::uint32_t trackNumber = 0;
  std::uint32_t startSector = 0;
  bool nextWritableAddressValid = false;
  std::uint32_t nextWritableAddress = 0;  // 0 on a blank disc
  std::uint32_t free_sectors =
      0;  // what can still be written; an image drive: its file system's room
};

// The bytes of one track, read front to back while it is written.
class TrackSource {
 public:
  virtual ~TrackSource() = default;
  virtual std::uint64_t Size_bytes() const = 0;
  // Bytes from offset on into out; 0 at the end, -1 (with error set) on failure.
  virtual std::int64_t Read(std::uint64_t offset, std::span<std::uint8_t> out,
                            std::string* error) = 0;
};

struct WriteParameters {
  bool testWrite = false;  // simulate: the laser stays off
  bool closeDisc = true;   // no further session
  bool underrunProtection = true;
  bool performOpc = false;                   // calibrate the laser before writing
  std::uint32_t reportInterval_seconds = 1;  // write progress at most this often
};

// How a long operation reports and learns of a cancel.
struct BurnControl {
  std::function<bool()> cancelled;
  // reason (the kit's kReasonBurn* numbers) with the total and written sectors of the track.
  std::function<void(std::uint32_t reason, std::int64_t total, std::int64_t written)> report;
};

class BurnBackend {
 public:
  virtual ~BurnBackend() = default;

  virtual Status GetMediaTrayStatus(bool* mediaPresent, bool* trayOpen) = 0;
  // SCSI PREVENT ALLOW MEDIUM REMOVAL.
  virtual Status LockMedium(bool prevent) = 0;
  virtual Status SetUnderrunProtection(bool on) = 0;
  virtual Status GetDiscInformation(DiscInformation* info) = 0;
  // The current profile (SCSI MMC GET CONFIGURATION); 0 without a medium.
  virtual Status GetProfile(std::uint16_t* profile) = 0;
  virtual Status GetTrackInformation(std::uint32_t track, TrackInformation* info) = 0;
  virtual Status Blank(bool minimal, const BurnControl& control) = 0;
  // Optimum power calibration for the current speed and medium, done before the next write.
  virtual Status SendOpc() = 0;
  // Writes the source as one track and returns when it is done; reports 6, 7, 12, 8, 9.
  virtual Status WriteTrack(TrackSource& source, const WriteParameters& parameters,
                            const BurnControl& control) = 0;
  virtual Status CloseSession() = 0;
  // SCSI START STOP UNIT with load/eject: the tray opens.
  virtual Status Eject() = 0;
};

using BurnBackendFactory =
    std::function<Status(const DriveDescriptor& drive, std::unique_ptr<BurnBackend>* backend)>;

// The burning side of a drive through the installed factory (libburn by default).
Status CreateBurnBackend(const DriveDescriptor& drive, std::unique_ptr<BurnBackend>* backend);
// Replaces the factory (tests give scripted backends); an empty one restores the default.
void SetBurnBackendFactory(BurnBackendFactory factory);

// The libburn backend: optical drives by their device node, DVD image drives through libburn's
// "stdio:" pseudo-drive on the image file.
Status CreateLibburnBackend(const DriveDescriptor& drive, std::unique_ptr<BurnBackend>* backend);

}  // namespace kit
