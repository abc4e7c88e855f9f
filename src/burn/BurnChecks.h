// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The checks a burn makes before the disc is touched (before it is erased, calibrated or
// written): everything that can be known in advance. The compilation's are made before the
// drive is even opened; the fit of the image once the drive has told what the disc holds.
// A failed check says what is wrong in the burn's own words (the first line) and in the user's
// (the second).

#include <cstdint>
#include <optional>
#include <string>

#include "compilation/Compilation.h"
#include "devices/DeviceEntry.h"
#include "kit/BurnBackend.h"

namespace dvda {
class AuthoringJob;
struct FileSetPlan;
}  // namespace dvda

namespace burn {

inline constexpr const char* kErrorTooManyTracks =
    "ERROR::BurnThread::CheckTracks::Too many tracks";
inline constexpr const char* kErrorOutputIsInput =
    "ERROR::BurnThread::CheckOutput::Output is an input";
inline constexpr const char* kErrorPlan = "ERROR::BurnThread::PlanDVDAudio";
inline constexpr const char* kErrorTooBig = "ERROR::BurnThread::CheckCapacity::Media too small";
inline constexpr const char* kErrorZonesTooBig =
    "ERROR::BurnThread::CheckCapacity::Media too small for both zones";
inline constexpr const char* kErrorZoneRoom =
    "ERROR::BurnThread::CheckTemporarySpace::No room for the DVD-Video zone";
inline constexpr const char* kErrorVideoZone = "ERROR::BurnThread::CreateDVDVideo";

struct CheckFailure {
  std::string text;    // the failure's first line
  std::string advice;  // what it means and what to do
};

// Adds the compilation's tracks to the job, group by group, and checks them: the engine accepts
// every one (a WAV of the job's format), the disc lists them all, and none of them is the file
// the output drive writes. On success *plan is the job's file set plan and *image_sectors the
// size of the image the burn will write of it.
std::optional<CheckFailure> CheckCompilation(const compilation::Compilation& compilation,
                                             dvda::AuthoringJob& job,
                                             const devices::DeviceEntry& drive,
                                             dvda::FileSetPlan* plan, std::uint64_t* image_sectors);

// What the drive told of the disc in it, for the fit check.
struct MediumSpace {
  std::uint32_t discType = 0;          // the kit's disc type code
  bool willBeErased = false;           // the disc holds data and is erased before writing
  std::uint32_t free_sectors = 0;      // what can still be written as it is (0: unknown)
  std::uint32_t capacity_sectors = 0;  // what it holds once blank (0: unknown)
  bool imageFile = false;              // a DVD image drive: the room is its file system's
};

// Whether an image of image_sectors (padded to whole 32 KiB blocks) fits the medium. A medium
// that cannot tell its size is given the benefit of the doubt: the writing then reports it.
std::optional<CheckFailure> CheckImageFits(std::uint64_t image_sectors, const MediumSpace& medium,
                                           const devices::DeviceEntry& drive);

// Whether the DVD-Audio zone's image of audio_sectors and a DVD-Video zone of zone_sectors fit the
// medium together. When they do not but the audio zone alone would, the plain line says how
// much the video zone takes and what makes it smaller: AC-3 (when it is LPCM) or fewer groups.
std::optional<CheckFailure> CheckZonesFit(std::uint64_t audio_sectors, std::uint64_t zone_sectors,
                                          bool zoneIsLpcm, const MediumSpace& medium,
                                          const devices::DeviceEntry& drive);

// Whether the folder `dir` has room for the DVD-Video zone's temporary files (`bytes`).
std::optional<CheckFailure> CheckZoneTemporarySpace(const std::string& dir, std::uint64_t bytes);

}  // namespace burn
