// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one simulated drive holds, as `--drive SPEC` describes it:
//   audio-cd:FILE.cue | audio-cd-extra:FILE.cue | blank:PROFILE:FILE | written:PROFILE:FILE |
//   empty | open
// followed by ",offset=N" (the drive's read offset in samples) and any number of ",fault=..."
// suffixes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simdrive/DriveState.h"

namespace simdrive {

enum class MediumKind {
  AudioCd,       // pressed CD-DA from a CUE/BIN
  AudioCdExtra,  // the same, with a second session holding a data track
  Blank,         // a writable medium with nothing on it
  Written,       // a medium holding data (write-once media finalized)
  Empty,         // tray closed, no disc
  Open,          // tray open
};

// MMC profile numbers (MMC-5, "Profile List").
enum class Profile : std::uint16_t {
  CdRom = 0x0008,
  CdR = 0x0009,
  CdRw = 0x000A,
  DvdRom = 0x0010,
  DvdR = 0x0011,            // DVD-R sequential recording
  DvdRwOverwrite = 0x0013,  // DVD-RW restricted overwrite
  DvdRwSequential = 0x0014,
  DvdRDl = 0x0015,  // DVD-R dual layer sequential recording
  DvdPlusRw = 0x001A,
  DvdPlusR = 0x001B,
};

struct Fault {
  enum class Kind {
    ReadError,
    WriteError,
    NotReadyFor,
    UnitAttention,
    Slow,
    InsertAfter,
    CloseTrayAfter,
    Flaky,  // the sectors read back wrong (without an error) the first `times` reads
  };
  Kind kind;
  std::uint32_t first = 0;  // LBA range of ReadError/WriteError/Flaky, or milliseconds
  std::uint32_t last = 0;
  std::uint32_t times = 0;  // Flaky: how many reads of each sector come back wrong
};

inline constexpr std::uint32_t kMaxFlakyTimes = 250;  // the read counts are bytes

struct DriveSpec {
  MediumKind kind = MediumKind::Empty;
  Profile profile = Profile::CdRom;
  std::string file;  // CUE sheet or backing file; absolute once the tool has resolved it
  std::vector<Fault> faults;
  // READ CD of sector L returns the disc's samples from L x 588 - readOffset on (a drive that
  // needs a read offset correction of +readOffset samples).
  std::int32_t readOffset = 0;
  std::string text;  // as given

  const Fault* FindFault(Fault::Kind kind) const;
};

// The parsed spec, or nullopt with *error saying what is wrong with it.
std::optional<DriveSpec> ParseDriveSpec(const std::string& text, std::string* error);

// The profile's name as SPEC writes it, and back.
std::optional<Profile> ProfileFromName(const std::string& name);

}  // namespace simdrive
