// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop program's way in for the user's own audio files ("Add audio files...", a drop of
// files or folders onto the compilation): folders become their audio files in name order, each
// file goes through the one input check, and the group's limits hold as for a rip.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compilation/Compilation.h"
#include "compilation/TrackCheck.h"

namespace compilation {

// The files that `paths` name, in order: a file as it is, a folder as the audio files and CUE
// sheets in it and its subfolders, in name order (a sheet's own audio file is left out, since
// the sheet brings it in as its tracks).
std::vector<std::string> ExpandAudioPaths(const std::vector<std::string>& paths);

// Reads `paths` (files or folders) into group `group` of `c` (from 0, in use), or into a new group
// at the end when `group` is empty, all of them or none: the first refusal, with its plain line,
// leaves the compilation as it was. On success, the slot the files went into.
struct AddResult {
  std::optional<InputRefusal> refusal;
  std::uint32_t group = 0;
  std::size_t added = 0;
};
AddResult AddAudioFiles(Compilation& c, std::optional<std::uint32_t> group,
                        const std::vector<std::string>& paths);

}  // namespace compilation
