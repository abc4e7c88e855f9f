// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a rip read, told to the user: the rip log (plain text, one section per track, easy to
// read and to diff), the one-line account of each damaged track and the summary the grab
// dialog ends with. A clean track has no damage line; a clean rip no summary.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kit/StarBurn.h"
#include "rip/DiscIds.h"
#include "rip/TrackInfo.h"

namespace rip {

// What the log says of the disc and of how it was read.
struct RipFacts {
  std::string drive;                      // the device ("/dev/sr0") or image
  std::string vendor, product, revision;  // the drive's INQUIRY strings, blanks trimmed
  kit::TocInformation toc;
  DiscIds ids;
  std::string albumTitle, albumPerformer;  // from the disc's CD-Text or CUE sheet; may be empty
  kit::GrabOptions read;
};

// Whether the track's file holds silence for unreadable sectors, or its copies differed.
bool Damaged(const TrackInfo& track);
bool AnyDamaged(std::span<const TrackInfo> tracks);

// Consecutive sectors as first-last pairs.
std::vector<std::pair<std::uint32_t, std::uint32_t>> Stretches(
    const std::vector<std::uint32_t>& sectors);

// "track 3: 11 sectors unreadable at 00:14:00-00:14:10, replaced by silence", and a line for
// copies that differ; nothing for a clean track.
std::vector<std::string> DamageLines(const TrackInfo& track);

// The grab dialog's closing words on a damaged rip: which tracks, how much silence, and what to
// do; empty when nothing was damaged.
std::string DamageSummary(std::span<const TrackInfo> tracks);

// The whole log.
std::string RipLogText(const RipFacts& facts, std::span<const TrackInfo> tracks);

// Writes the text to the path through the program's safe output (a temporary file renamed into
// place, replacing a file of that name); false with a reason when it cannot.
bool WriteRipLog(const std::string& path, const std::string& text, std::string* error);

// Writes the text as a new log in the folder, never replacing one: "rip.log", or "rip-2.log",
// "rip-3.log", ... when that name is taken. The name is taken only as the whole log moves into
// place under it while no file has it, so two rips in one folder never write the same log. The
// log's path, or empty with a reason.
std::string WriteNewRipLog(const std::string& directory, const std::string& text,
                           std::string* error);

}  // namespace rip
