// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/TrackInputs.h"

#include <cstdio>

#include "compilation/TrackCheck.h"

namespace cli {

// Reads each group's paths into track records, keeping the groups and their order. The tracks of a
// path are first collected apart and join the group only if none is refused, so a path is taken
// whole or not at all. A refusal is printed and reading goes on; the result is then false.
bool ReadTrackGroups(const char* command, const std::vector<std::vector<std::string>>& groups,
                     std::vector<std::vector<compilation::TrackFile>>* records) {
  using compilation::Audience;
  bool allGood = true;
  records->assign(groups.size(), {});
  for (std::size_t g = 0; g < groups.size(); ++g) {
    std::vector<compilation::TrackFile>& group = (*records)[g];
    for (const std::string& path : groups[g]) {
      std::vector<compilation::TrackFile> added;
      auto refusal = compilation::ReadTrackInput(path, Audience::CommandLine, &added);
      for (std::size_t i = 0; !refusal && i < added.size(); ++i)
        refusal = compilation::CheckGroupFormat(group, added[i], static_cast<std::uint32_t>(g + 1),
                                                Audience::CommandLine);
      if (refusal) {
        std::fprintf(stderr, "merivox-cli %s: %s\n", command, refusal->WholeText().c_str());
        allGood = false;
        continue;
      }
      for (compilation::TrackFile& track : added) {
        // Numbering runs on across the paths of a group: after three tracks, the next path's first
        // is 4.
        track.number = static_cast<std::uint32_t>(group.size() + 1);
        group.push_back(std::move(track));
      }
    }
  }
  return allGood;
}

}  // namespace cli
