// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tracks that author, burn and verify --group are given: each group's files read and checked
// by the compilation's one input check, every refusal told on standard error with its plain line.

#include <string>
#include <vector>

#include "compilation/TrackFile.h"

namespace cli {

// Reads every group's files (a CUE sheet gives its album's tracks); false after telling each
// refusal as "merivox-cli COMMAND: ..." with what to do under it. All files are looked at, so
// that one run names every file that cannot go on the disc.
bool ReadTrackGroups(const char* command, const std::vector<std::vector<std::string>>& groups,
                     std::vector<std::vector<compilation::TrackFile>>* records);

}  // namespace cli
