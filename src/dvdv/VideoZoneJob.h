// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run that authors the DVD-Video zone of a compilation: for each group its still picture
// and its title (see TitleEncoder.h), then the zone's structure by dvdauthor (see
// DvdauthorProject.h), into a working folder whose VIDEO_TS then holds the zone's files. The
// titles' program streams are intermediate: each goes once dvdauthor has read it, so the folder
// needs room for about twice the zone at its peak (TemporaryBytes).
//
//   dvdv::VideoZoneJob job(options, groups);
//   if (!job.Author(workDir, &error)) ... error ...
//   for (const dvdv::ZoneFile& f : job.Files()) ... VIDEO_TS/f.name at f.path ...

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dvda/input/SourceFormat.h"
#include "dvdv/VideoZoneOptions.h"

namespace dvdv {

struct ZoneTrack {
  std::string path;          // the audio file
  std::string name;          // shown in the group's picture; empty: its title tag, else "Track 01"
  dvda::FrameRange range{};  // the frames of the file that are the track; count 0: all of it
};
struct ZoneGroup {
  std::string name;  // empty: "Disc 1"
  std::vector<ZoneTrack> tracks;
};

struct ZoneFile {
  std::string name;  // in VIDEO_TS
  uint64_t size_bytes = 0;
  std::string path;
};

// The files of a VIDEO_TS folder in the order they lie on a disc: the manager's information
// file, its menu, its backup; then per title set its information file, menu, titles' object
// files and backup. Only the names present in `names` are kept.
std::vector<std::string> VideoTsDiscOrder(std::vector<std::string> names);
// The zone's files as a previous run left them in `videoTs` (empty when there are none).
std::vector<ZoneFile> FindZoneFiles(const std::string& videoTs);
// Whether `files` (as FindZoneFiles gives them) are a whole structure: the manager's information
// file and one per title set that has titles, each with its signature. `why` says what lacks.
bool IsWholeZone(const std::vector<ZoneFile>& files, std::string* why);

// What the zone will take, from the groups' playing times alone (the tracks' headers), for the
// checks before anything is written: at least its audio and the least its pictures take, at
// most a bound the authored zone stays under.
struct ZoneEstimate {
  uint64_t least_bytes = 0;
  uint64_t typical_bytes = 0;  // with the pictures a short track list takes, for a gauge
  uint64_t most_bytes = 0;
  uint64_t temporary_bytes = 0;  // the working folder's peak
};

class VideoZoneJob {
 public:
  VideoZoneJob(ZoneOptions options, std::vector<ZoneGroup> groups);

  // Reads every track's header (what the zone needs of it): fails naming the track that cannot
  // be read or whose format the zone cannot carry. Check also loads the encoder module (see
  // VideoEncoder.h), which must be there before anything is written; CheckTracks, for an
  // estimate alone, leaves it unloaded.
  bool Check(std::string* error);
  bool CheckTracks(std::string* error);
  ZoneEstimate Estimate() const;  // after Check or CheckTracks

  // Authors the zone into `workDir`/VIDEO_TS (workDir must exist; nothing else there is
  // touched but the titles' intermediate files, which go again). Fails with `error`; stops
  // soon after abortRequested is set.
  bool Author(const std::string& workDir, std::string* error);
  const std::vector<ZoneFile>& Files() const { return files_; }

  // The time the work spent encoding and in dvdauthor, seconds (for the figures).
  double Encode_seconds() const { return encode_seconds_; }
  double Structure_seconds() const { return structure_seconds_; }

  // Called on the authoring thread with the share done (0..1) and what runs.
  std::function<void(double fraction, const std::string& what)> progress;
  std::atomic<bool> abortRequested{false};

 private:
  ZoneOptions options_;
  std::vector<ZoneGroup> groups_;
  std::vector<double> group_seconds_;
  std::vector<ZoneFile> files_;
  double encode_seconds_ = 0, structure_seconds_ = 0;
};

}  // namespace dvdv
