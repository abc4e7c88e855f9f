// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The options of the commands that author a disc (author, burn) for its DVD-Video zone, and the
// run of the zone's job for them on a terminal.

#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Interruption.h"
#include "cli/ProgressBar.h"
#include "compilation/TrackFile.h"
#include "dvdv/VideoZoneJob.h"
#include "dvdv/VideoZoneOptions.h"

namespace cli {

inline std::vector<Option> VideoZoneRows(dvdv::ZoneOptions* zone) {
  return {
      {.name = "--video-zone",
       .value = "none|lpcm|ac3",
       .help = "also make the disc play on DVD-Video players, with LPCM or AC-3 audio "
               "(default none)",
       .take =
           [zone](const std::string& value, std::string* error) {
             const auto audio = dvdv::ParseZoneAudio(value);
             if (!audio) *error = "'" + value + "' is not none, lpcm or ac3";
             if (audio) zone->audio = *audio;
             return audio.has_value();
           }},
      {.name = "--video-standard",
       .value = "pal|ntsc",
       .help = "the DVD-Video zone's pictures: PAL 720x576 (default) or NTSC 720x480",
       .take =
           [zone](const std::string& value, std::string* error) {
             const auto standard = dvdv::ParseVideoStandard(value);
             if (!standard) *error = "'" + value + "' is not pal or ntsc";
             if (standard) zone->standard = *standard;
             return standard.has_value();
           }},
  };
}

// The zone's groups for the tracks of the command line (a CUE sheet's tracks with their ranges
// of its file): tracks named by their title tags where they have them, and a group whose first
// track comes from an album's CUE sheet by the album's title, as a ripped CD's group is by its
// CD-Text.
inline std::vector<dvdv::ZoneGroup> ZoneGroupsOf(
    const std::vector<std::vector<compilation::TrackFile>>& groups) {
  std::vector<dvdv::ZoneGroup> zone;
  for (const auto& tracks : groups) {
    dvdv::ZoneGroup group;
    if (!tracks.empty()) group.name = tracks.front().albumTitle;
    for (const compilation::TrackFile& track : tracks)
      group.tracks.push_back({track.path, track.tags.title, track.range});
    zone.push_back(std::move(group));
  }
  return zone;
}

// Authors the zone into `workDir`/VIDEO_TS with a progress bar; a signal stops it. False with
// `error` set on failure.
inline bool RunVideoZone(dvdv::VideoZoneJob& job, const std::string& workDir, std::string* error) {
  ProgressBar bar;
  job.progress = [&](double fraction, const std::string& what) {
    if (Interruption::Requested()) job.abortRequested = true;
    bar.Update(fraction, what);
  };
  const bool authored = job.Author(workDir, error);
  bar.Finish();
  if (!authored && Interruption::Requested()) *error = "interrupted";
  return authored;
}

}  // namespace cli
