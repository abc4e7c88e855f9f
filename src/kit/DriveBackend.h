// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reading side of a drive, as one drive object uses it. Each kind of drive has its own
// backend; the drive object owns one for its life. Backends are created by the kit's backend
// factory (Kit.h), which tests may replace with scripted ones.

#include <cstdint>
#include <memory>

#include "kit/StarBurn.h"
#include "kit/Status.h"

namespace kit {

inline constexpr std::uint32_t kCdSectorBytes = 2352;  // one CD-DA sector: 588 stereo samples

struct AudioReadOptions {
  std::uint32_t retries = 6;  // attempts per unreadable range
  bool silenceUnreadable = true;
  bool singleSectorReads = false;
};

// Reads consecutive audio sectors from a start sector on.
class AudioReader {
 public:
  virtual ~AudioReader() = default;
  // Reads the next sectorCount sectors (2352 bytes each) into out.
  virtual Status Read(std::uint8_t* out, std::uint32_t sectorCount) = 0;
};

class DriveBackend {
 public:
  virtual ~DriveBackend() = default;

  virtual Status TestUnitReady() = 0;
  virtual Status SetSpeeds(std::uint32_t readSpeed, std::uint32_t writeSpeed) = 0;
  // fastToc: take each track's end from the table of contents alone.
  virtual Status ReadToc(bool fastToc, TocInformation* toc) = 0;
  // A reader positioned at firstSector; lastSector bounds what the caller will ask for.
  virtual Status OpenAudioReader(std::uint32_t firstSector, std::uint32_t lastSector,
                                 const AudioReadOptions& options,
                                 std::unique_ptr<AudioReader>* reader) = 0;
};

}  // namespace kit
