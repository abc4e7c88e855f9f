// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reading side of a drive, as one drive object uses it. Each kind of drive has its own
// backend; the drive object owns one for its life. Backends are created by the kit's backend
// factory (Kit.h), which tests may replace with scripted ones.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/DiscTime.h"
#include "kit/StarBurn.h"
#include "kit/Status.h"

namespace kit {

// What a reader met on its way: filled as sectors are delivered, in ascending order.
struct ReadDamage {
  std::vector<std::uint32_t> silenced;  // sectors that could not be read and came back as silence
  std::vector<std::uint32_t> reread;    // sectors that needed more than one read
};

struct AudioReadOptions {
  // Reads of an unreadable sector before it becomes silence (or fails the read).
  std::uint32_t sectorReads = 10;
  // Time one reader may spend re-reading unreadable sectors; once it is spent, every further
  // unreadable sector is read once only.
  std::uint32_t retry_ms = 60000;
  bool silenceUnreadable = true;
  bool singleSectorReads = false;
  // Set from another thread: every read under way ends at once (Read then fails with
  // kErrorCancelled).
  const std::atomic<bool>* cancel = nullptr;
  // Told of the sector being re-read, at most a few times a second.
  std::function<void(std::uint32_t sector)> retrying;
  ReadDamage* damage = nullptr;  // when given, filled by Read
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
  // The disc's names; a backend that cannot read them gives none.
  virtual Status ReadCdText(CdText* text) {
    *text = CdText{};
    return Status::Ok();
  }
  // A reader positioned at firstSector; lastSector bounds what the caller will ask for.
  virtual Status OpenAudioReader(std::uint32_t firstSector, std::uint32_t lastSector,
                                 const AudioReadOptions& options,
                                 std::unique_ptr<AudioReader>* reader) = 0;
};

}  // namespace kit
