// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one simulated drive holds, as `--drive SPEC` describes it:
//   audio-cd:FILE.cue | audio-cd-extra:FILE.cue | blank:PROFILE:FILE | written:PROFILE:FILE |
//   empty | open
// followed by any number of ",fault=..." suffixes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
    CloseTrayAfter
  };
  Kind kind;
  std::uint32_t first = 0;  // LBA range of ReadError/WriteError, or milliseconds
  std::uint32_t last = 0;
};

struct DriveSpec {
  MediumKind kind = MediumKind::Empty;
  Profile profile = Profile::CdRom;
  std::string file;  // CUE sheet or backing file; absolute once the tool has resolved it
  std::vector<Fault> faults;
  std::string text;  // as given

  const Fault* FindFault(Fault::Kind kind) const;
};

// The parsed spec, or nullopt with *error saying what is wrong with it.
std::optional<DriveSpec> ParseDriveSpec(const std::string& text, std::string* error);

// The profile's name as SPEC writes it, and back.
std::optional<Profile> ProfileFromName(const std::string& name);

}  // namespace simdrive
