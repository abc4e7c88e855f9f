// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli author: authors groups of WAV files into a DVD-Audio file set with one
// AuthoringJob, the way the burn thread does before it builds the disc image.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "advice/UserAdvice.h"
#include "base/FileIdentity.h"
#include "cli/Command.h"
#include "cli/Interruption.h"
#include "cli/ProgressBar.h"
#include "cli/TrackInputs.h"
#include "cli/VideoZoneOptions.h"
#include "compilation/Compilation.h"
#include "compilation/TrackCheck.h"
#include "dvda/AuthoringJob.h"
#include "dvda/FileSet.h"

namespace cli {
namespace {

constexpr const char* kUsage =
    "author --output DIR [--video-zone none|lpcm|ac3] [--video-standard pal|ntsc] --group A.wav "
    "B.wav ... [--group C.wav ...]";

constexpr const char* kDescription =
    "Authors a DVD-Audio file set into DIR/AUDIO_TS (with an empty DIR/VIDEO_TS, or\n"
    "with --video-zone a DVD-Video zone there that any DVD player plays: a title per\n"
    "group, a chapter per track, the group's names on its picture)\n"
    "from 1 to 9 groups of 1 to 99 tracks each: WAV (plain, extensible, RF64/BW64),\n"
    "AIFF/AIFC or FLAC files of 16, 20 or 24 bits, 44.1 to 192 kHz, mono or stereo, or\n"
    "an album's CUE sheet naming one such file (its tracks become the group's\n"
    "tracks).\n"
    "Each --group starts the next title set, of its first track's format; its\n"
    "tracks play in the order given.\n"
    "After -- every argument is a file of the current group, even one starting with '-'.\n";

struct AuthorArguments {
  std::string output;
  std::vector<std::vector<std::string>> groups;
  dvdv::ZoneOptions zone;
};

// What the parse cannot check alone; empty when all is well.
std::string CheckGroups(AuthorArguments& a) {
  if (a.groups.empty()) return "no --group given";
  if (a.groups.size() > dvda::AuthoringJob::kMaxGroups)
    return std::to_string(a.groups.size()) + " groups given, a disc holds at most 9";
  for (size_t g = 0; g < a.groups.size(); ++g)
    if (a.groups[g].empty()) return "group " + std::to_string(g + 1) + " has no tracks";
  // "out/" names the same directory as "out"; the engine wants it without the slash.
  while (a.output.size() > 1 && a.output.back() == '/') a.output.pop_back();
  return {};
}

namespace fs = std::filesystem;

// Whether `dir`/`name` is missing or a real directory (not a link, not a file).
bool DirectoryOrMissing(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  return !fs::exists(st) || fs::is_directory(st);
}

// Puts the file set authored into `staging` in place in `dir`: each file replaces the one of its
// name, and the files of an earlier set that this one does not have go (they would mix with it);
// nothing else in DIR/AUDIO_TS is touched.
bool PublishFileSet(const std::string& staging, const std::string& dir, std::string* error) {
  std::error_code ec;
  for (const char* sub : {dvda::kAudioTsDirectory, dvda::kVideoTsDirectory}) {
    fs::create_directory(dir + "/" + sub, ec);
    if (ec) {
      *error = "cannot create " + dir + "/" + sub + ": " + ec.message();
      return false;
    }
  }
  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator(staging + "/" + dvda::kAudioTsDirectory, ec)) {
    const std::string name = entry.path().filename().string();
    const std::string target = dir + "/" + dvda::kAudioTsDirectory + "/" + name;
    if (::rename(entry.path().c_str(), target.c_str()) != 0) {
      *error = "cannot write " + target + ": " + std::strerror(errno);
      return false;
    }
    written.insert(name);
  }
  for (const auto& entry : fs::directory_iterator(dir + "/" + dvda::kAudioTsDirectory, ec)) {
    const std::string name = entry.path().filename().string();
    if (dvda::IsFileSetName(name) && !written.count(name)) fs::remove(entry.path(), ec);
  }
  // The DVD-Video zone, when there is one, the same way; a zone of an earlier set goes.
  const std::string videoTs = dir + "/" + dvda::kVideoTsDirectory;
  std::set<std::string> zoneWritten;
  for (const dvdv::ZoneFile& file : dvdv::FindZoneFiles(staging + "/" + dvda::kVideoTsDirectory)) {
    const std::string target = videoTs + "/" + file.name;
    if (::rename(file.path.c_str(), target.c_str()) != 0) {
      *error = "cannot write " + target + ": " + std::strerror(errno);
      return false;
    }
    zoneWritten.insert(file.name);
  }
  for (const dvdv::ZoneFile& file : dvdv::FindZoneFiles(videoTs))
    if (!zoneWritten.count(file.name)) fs::remove(file.path, ec);
  return true;
}

struct Progress {
  ProgressBar bar;
  uint64_t total_bytes = 0;
  uint64_t finished_bytes = 0;  // data bytes of the tracks already finished
  uint32_t group = 0;
  uint32_t track = 0;  // 1-based within the group
  uint64_t lastSize = 0;
  bool trackOpen = false;
  int lastPermille = -1;
  uint32_t lastTrack = 0, lastGroup = 0;
  std::vector<uint32_t> trackCounts;

  static void Notify(int32_t code, void* context, const void* data) {
    auto* self = static_cast<Progress*>(context);
    switch (code) {
      case dvda::GroupStarted:
        if (self->trackOpen) self->finished_bytes += self->lastSize;
        self->group = *static_cast<const uint32_t*>(data);
        self->track = 0;
        self->trackOpen = false;
        break;
      case dvda::TrackStarted:
        if (self->trackOpen) self->finished_bytes += self->lastSize;
        self->trackOpen = true;
        self->lastSize = 0;
        ++self->track;
        break;
      case dvda::TrackProgress: {
        const auto* info = static_cast<const dvda::TrackProgressInfo*>(data);
        self->lastSize = info->trackSize;
        const double done = static_cast<double>(self->finished_bytes) + info->trackDone;
        const double fraction = self->total_bytes == 0 ? 1.0 : done / self->total_bytes;
        // Called once per pack: redraw only when the percent or the track changes.
        const int permille = static_cast<int>(fraction * 1000);
        if (permille == self->lastPermille && self->track == self->lastTrack &&
            self->group == self->lastGroup)
          break;
        self->lastPermille = permille;
        self->lastTrack = self->track;
        self->lastGroup = self->group;
        self->bar.Update(static_cast<uint64_t>(done), self->total_bytes, "authoring",
                         "group " + std::to_string(self->group) + ", track " +
                             std::to_string(self->track) + "/" +
                             std::to_string(self->trackCounts[self->group - 1]));
        break;
      }
    }
  }
};

int Run(const GlobalOptions&, const std::vector<std::string>& args) {
  AuthorArguments arguments;
  const OptionTable table{
      "author",
      kUsage,
      kDescription,
      {
          {.name = "--output",
           .value = "DIR",
           .help = "where the file set goes (created when missing)",
           .take = Store(&arguments.output),
           .required = true},
          VideoZoneRows(&arguments.zone)[0],
          VideoZoneRows(&arguments.zone)[1],
          GroupOption(&arguments.groups, "the audio files (or CUE sheets) of the next group"),
      }};
  if (const auto exit = ParseCommandOptions(table, args)) return *exit;
  if (const std::string error = CheckGroups(arguments); !error.empty())
    return UsageError(table, error);

  // Every track is checked before anything is written: first as every command checks a file
  // given as a track, then by the engine, which refuses what it cannot pack.
  std::vector<std::vector<compilation::TrackFile>> tracks;
  if (!ReadTrackGroups("author", arguments.groups, &tracks)) return 1;
  for (const auto& group : tracks) {
    if (const auto refusal = compilation::Compilation{}.CheckAppendGroup(group.size());
        refusal != compilation::AppendRefusal::None) {
      std::fprintf(
          stderr, "merivox-cli author: %s\n",
          compilation::RefusalText(refusal, group.size(), compilation::FileOwnership::Borrowed)
              .c_str());
      return 1;
    }
  }
  dvda::AuthoringJob job{dvda::AuthoringJob::FormatPerGroup{}};
  bool refused = false;
  for (size_t g = 0; g < tracks.size(); ++g) {
    for (const compilation::TrackFile& track : tracks[g]) {
      if (job.AddTrack(static_cast<uint32_t>(g + 1), track.path, track.range) == 0) continue;
      std::string why = job.LastRefusalText();
      refused = true;
      // A group after one whose tracks were all refused cannot be added to; say what is
      // wrong with the file itself, if anything.
      if (job.LastRefusal() == dvda::TrackRefusal::kGroupNotNext) {
        dvda::AuthoringJob probe{dvda::AuthoringJob::FormatPerGroup{}};
        if (probe.AddTrack(1, track.path, track.range) == 0) continue;
        why = probe.LastRefusalText();
      }
      std::fprintf(
          stderr, "merivox-cli author: %s: %s\n%s\n", track.path.c_str(), why.c_str(),
          advice::AdviceForRefusedTrack(track.path, why, advice::Wording::CommandLine).c_str());
    }
  }
  if (refused) return 1;
  // The DVD-Video zone's own checks (a format it can carry, one per group), also before
  // anything is written.
  dvdv::VideoZoneJob zone(arguments.zone, ZoneGroupsOf(tracks));
  if (std::string why; arguments.zone.audio != dvdv::ZoneAudio::kNone && !zone.Check(&why)) {
    std::fprintf(stderr, "merivox-cli author: %s\n", why.c_str());
    return 1;
  }

  std::error_code ec;
  const std::string audioTs = arguments.output + "/" + dvda::kAudioTsDirectory;
  for (const char* sub : {dvda::kAudioTsDirectory, dvda::kVideoTsDirectory}) {
    if (!DirectoryOrMissing(arguments.output + "/" + sub)) {
      std::fprintf(stderr, "merivox-cli author: %s/%s is not a directory\n",
                   arguments.output.c_str(), sub);
      return 1;
    }
  }
  // The set replaces an earlier one in DIR/AUDIO_TS: none of its files may be a track.
  for (const auto& entry : fs::directory_iterator(audioTs, ec)) {
    if (!dvda::IsFileSetName(entry.path().filename().string())) continue;
    for (const auto& group : tracks) {
      for (const compilation::TrackFile& track : group) {
        const std::string& path = track.path;
        if (!base::SameFile(path, entry.path().string())) continue;
        std::fprintf(
            stderr,
            "merivox-cli author: %s is one of the files of %s that the new file set replaces\n",
            path.c_str(), audioTs.c_str());
        return 1;
      }
    }
  }

  const bool created = !fs::exists(arguments.output, ec);
  if (created && !fs::create_directories(arguments.output, ec)) {
    std::fprintf(stderr, "merivox-cli author: cannot create %s: %s\n", arguments.output.c_str(),
                 ec.message().c_str());
    return 1;
  }
  // Ctrl-C, SIGTERM and SIGHUP stop the job at its next check, so that the files are closed
  // and removed; in place before the staging folder exists and until the command returns.
  Interruption interruption(&job.abortRequested);
  // Authored beside its place and put there when whole: a failed or cancelled run leaves an
  // earlier set in DIR as it was.
  std::string staging = arguments.output + "/.merivox-part-XXXXXX";
  if (::mkdtemp(staging.data()) == nullptr) {
    std::fprintf(stderr, "merivox-cli author: cannot write in %s: %s\n", arguments.output.c_str(),
                 std::strerror(errno));
    if (created) fs::remove(arguments.output, ec);
    return 1;
  }

  // The engine's view of each track, before it starts.
  for (uint32_t g = 1; g <= job.GroupCount(); ++g) {
    for (uint32_t t = 0; t < job.TrackCount(g); ++t) {
      const dvda::WavSource* source = job.Source(g, t);
      Detail("group " + std::to_string(g) + " track " + std::to_string(t + 1) + ": " +
             source->path + " (" + source->container + ", " + std::to_string(source->sampleRate) +
             " Hz, " + std::to_string(source->bitsPerSample) + "-bit, " +
             std::to_string(source->channels) + " channels, " + std::to_string(source->dataSize) +
             " bytes of audio)");
    }
  }
  Detail("authoring " + std::to_string(job.TotalData_bytes()) + " bytes of audio into " + staging);

  Progress progress;
  progress.total_bytes = job.TotalData_bytes();
  for (uint32_t g = 1; g <= job.GroupCount(); ++g)
    progress.trackCounts.push_back(job.TrackCount(g));
  job.SetNotify(&Progress::Notify, &progress);
  const int result = job.CreateDVDAudio(staging);
  progress.bar.Finish();

  std::string failure;
  if (result != 0) {
    failure = job.FailureText();
    // Told with the folder the user named, not the staging folder inside it.
    for (size_t at; (at = failure.find(staging)) != std::string::npos;)
      failure.replace(at, staging.size(), arguments.output);
    if (job.Failure() == dvda::AuthoringFailure::kTrackAudio)
      failure += "\n" + compilation::AdviceForDamagedAudio();
  } else if (arguments.zone.audio != dvdv::ZoneAudio::kNone &&
             !RunVideoZone(zone, staging, &failure)) {
    for (size_t at; (at = failure.find(staging)) != std::string::npos;)
      failure.replace(at, staging.size(), arguments.output);
  } else {
    PublishFileSet(staging, arguments.output, &failure);
  }
  fs::remove_all(staging, ec);
  if (!failure.empty()) {
    std::fprintf(stderr, "merivox-cli author: %s\n", failure.c_str());
    if (created) fs::remove(arguments.output, ec);  // only while it holds nothing
    return 1;
  }
  if (CurrentVerbosity() != Verbosity::Quiet)
    std::printf("DVD-Audio file set written to %s/AUDIO_TS\n", arguments.output.c_str());
  if (CurrentVerbosity() != Verbosity::Quiet && arguments.zone.audio != dvdv::ZoneAudio::kNone)
    std::printf("DVD-Video zone (%s, %s) written to %s/VIDEO_TS\n",
                dvdv::ZoneAudioName(arguments.zone.audio),
                dvdv::VideoStandardName(arguments.zone.standard), arguments.output.c_str());

  // A track whose file shrank, vanished or could not be read after it was checked contributes
  // what could be read: the set is complete, but the track is shorter than its header said.
  int shortTracks = 0;
  for (uint32_t g = 1; g <= job.GroupCount(); ++g) {
    for (uint32_t t = 0; t < job.TrackCount(g); ++t) {
      const dvda::WavSource* source = job.Source(g, t);
      if (source->AudioBytesRead() >= source->dataSize) continue;
      ++shortTracks;
      std::fprintf(stderr,
                   "merivox-cli author: warning: group %u track %u (%s) came out short: %llu of "
                   "%llu audio bytes could be read\n",
                   g, t + 1, source->path.c_str(),
                   static_cast<unsigned long long>(source->AudioBytesRead()),
                   static_cast<unsigned long long>(source->dataSize));
    }
  }
  return shortTracks == 0 ? 0 : 1;
}

const CommandRegistration kRegistration{
    {"author", kUsage, "author audio files into a DVD-Audio file set", &Run}};

}  // namespace
}  // namespace cli
