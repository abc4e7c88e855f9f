// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvdv/VideoZoneJob.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <tuple>

#include "dvda/WavSource.h"
#include "dvdv/DvdauthorProject.h"
#include "dvdv/VideoEncoder.h"

namespace dvdv {
namespace {

namespace fs = std::filesystem;

// Turns groups of WAV tracks into a VIDEO_TS directory, one title for each group that has tracks.
// Checking the tracks also measures each group's playing time, which the size estimate and the
// progress fractions rest on, so the check has to come before the estimate. Authoring renders and
// encodes each title through the loaded module, describes the titles in a project for dvdauthor,
// runs it in the work directory and inspects the result before moving it into place. The list of
// finished files is filled only when all of that has succeeded.
constexpr const char* kXmlName = "video-zone.xml";
constexpr const char* kLogName = "dvdauthor.log";
constexpr const char* kStructureDir = "video-zone";

// The estimate's bounds. The still's groups of pictures (an I-picture every 0.6 s and
// P-pictures that repeat it) measured about 34 kB a second for a short track list, a navigation
// pack each and the packs' headers around the audio about 5 % of it: the least is the audio
// with 10 kB a second of pictures, the most allows 120 kB a second for a picture full of text.
constexpr double kLeastVideoBytesPerSecond = 10000;
constexpr double kTypicalVideoBytesPerSecond = 34000;
constexpr double kMostVideoBytesPerSecond = 120000;
constexpr double kPackOverhead = 1.05;
constexpr uint64_t kStructure_bytes = 4 << 20;

std::string TwoDigits(size_t n) {
  char text[24];
  std::snprintf(text, sizeof text, "%02zu", n);
  return text;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

// Sorts by title set, then kind, then part. The VIDEO_TS files take set 0 and so come first. Since
// kind outranks part, VTS_01_2.VOB with key (1, 1, 2) precedes VTS_01_0.BUP with key (1, 2, 0).
std::vector<std::string> VideoTsDiscOrder(std::vector<std::string> names) {
  // VIDEO_TS.IFO < VIDEO_TS.VOB < VIDEO_TS.BUP < VTS_01_0.IFO < VTS_01_0.VOB < VTS_01_1.VOB ..
  // < VTS_01_0.BUP < VTS_02_0.IFO ...
  auto key = [](const std::string& name) {
    int set = 0, part = 0, kind = 0;
    if (name.rfind("VIDEO_TS.", 0) == 0) {
      kind = name.ends_with(".IFO") ? 0 : name.ends_with(".VOB") ? 1 : 2;
      return std::tuple(set, kind, part);
    }
    // At most two digits are read for the set, so 1000 lies beyond any parsed one: names of
    // another shape go last, and the stable sort keeps them in their given order.
    if (std::sscanf(name.c_str(), "VTS_%2d_%1d", &set, &part) != 2) return std::tuple(1000, 0, 0);
    kind = name.ends_with(".IFO") ? 0 : name.ends_with(".VOB") ? 1 : 2;
    return std::tuple(set, kind, part);
  };
  std::stable_sort(names.begin(), names.end(),
                   [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
  return names;
}

std::vector<ZoneFile> FindZoneFiles(const std::string& videoTs) {
  std::vector<std::string> names;
  std::error_code ec;
  // A directory that cannot be opened sets `ec` and gives no entries; the empty list that results
  // is refused by IsWholeZone for want of VIDEO_TS.IFO.
  for (const auto& entry : fs::directory_iterator(videoTs, ec)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file(ec)) continue;
    if (name.rfind("VIDEO_TS.", 0) == 0 || name.rfind("VTS_", 0) == 0) names.push_back(name);
  }
  std::vector<ZoneFile> files;
  for (const std::string& name : VideoTsDiscOrder(names)) {
    const std::string path = videoTs + "/" + name;
    files.push_back({name, static_cast<uint64_t>(fs::file_size(path, ec)), path});
  }
  return files;
}

namespace {

// Bytes of one sample frame: whole bytes per sample, times the channels.
uint64_t Frame_bytes(const dvda::WavSource& source) {
  // Rounds up to whole bytes: 20 bits give (20 + 7) / 8 = 3, so a 20-bit stereo frame counts 6
  // bytes.
  const uint64_t bytesPerSample = (source.bitsPerSample + 7u) / 8u;
  return bytesPerSample * source.channels;
}

int OpenTrack(dvda::WavSource& source, const ZoneTrack& track) {
  // A range with a count of zero stands for the whole file.
  return track.range.count != 0 ? source.Open(track.path.c_str(), track.range)
                                : source.Open(track.path.c_str());
}

bool HasSignature(const std::string& path, const char* signature) {
  std::ifstream in(path, std::ios::binary);
  char head[12] = {};
  in.read(head, sizeof head);
  // A file shorter than 12 bytes puts the stream in its fail state and so never matches. `head`
  // has no terminating zero, hence the explicit length.
  return in && std::string(head, sizeof head) == signature;
}

}  // namespace

bool IsWholeZone(const std::vector<ZoneFile>& files, std::string* why) {
  std::map<std::string, const ZoneFile*> byName;
  for (const ZoneFile& f : files) byName[f.name] = &f;
  const auto manager = byName.find("VIDEO_TS.IFO");
  if (manager == byName.end() || !HasSignature(manager->second->path, "DVDVIDEO-VMG")) {
    *why = "VIDEO_TS.IFO is missing or not a DVD-Video manager";
    return false;
  }
  for (const ZoneFile& f : files) {
    int set = 0, part = 0;
    // Part 0 is skipped, which leaves out the information files and their backups as well as a
    // menu VOB. VTS_02_1.VOB, for one, then calls for VTS_02_0.IFO.
    if (std::sscanf(f.name.c_str(), "VTS_%2d_%1d.VOB", &set, &part) != 2 || part == 0) continue;
    const std::string ifo = "VTS_" + TwoDigits(static_cast<size_t>(set)) + "_0.IFO";
    const auto info = byName.find(ifo);
    if (info == byName.end() || !HasSignature(info->second->path, "DVDVIDEO-VTS")) {
      *why = ifo + " is missing or not a DVD-Video title set";
      return false;
    }
  }
  return true;
}

VideoZoneJob::VideoZoneJob(ZoneOptions options, std::vector<ZoneGroup> groups)
    : options_(options), groups_(std::move(groups)) {}

bool VideoZoneJob::Check(std::string* error) {
  // The tracks go first, so the module and its many libraries are not loaded for input that is
  // refused anyway.
  return CheckTracks(error) && LoadVideoEncoder(error) != nullptr;
}

bool VideoZoneJob::CheckTracks(std::string* error) {
  group_seconds_.clear();
  for (const ZoneGroup& group : groups_) {
    double seconds = 0;
    const dvda::WavSource* first = nullptr;
    std::vector<std::unique_ptr<dvda::WavSource>> sources;
    for (const ZoneTrack& track : group.tracks) {
      auto source = std::make_unique<dvda::WavSource>();
      if (OpenTrack(*source, track) != 0) {
        *error = track.path + ": not a WAV file the DVD-Video zone can read";
        return false;
      }
      if ((source->channels != 1 && source->channels != 2) ||
          (source->bitsPerSample != 16 && source->bitsPerSample != 20 &&
           source->bitsPerSample != 24)) {
        *error = track.path + ": the DVD-Video zone takes 16- to 24-bit mono or stereo audio";
        return false;
      }
      if (first != nullptr &&
          (source->sampleRate != first->sampleRate || source->channels != first->channels ||
           source->bitsPerSample != first->bitsPerSample)) {
        *error = track.path + ": a group's tracks must share one format";
        return false;
      }
      const double frameBytes = static_cast<double>(Frame_bytes(*source));
      // Bytes to frames to seconds: 10,584,000 bytes of 16-bit stereo at 44,100 Hz are 2,646,000
      // frames, or 60 s.
      seconds += static_cast<double>(source->audio_bytes) / frameBytes / source->sampleRate;
      sources.push_back(std::move(source));
      // Points at the WavSource itself, not at the vector's element, so it stays valid when
      // `sources` grows.
      first = sources.front().get();
    }
    // A group without tracks adds 0, which keeps the indexes in step with `groups_`. A failed
    // check returns before this, leaving fewer entries than groups; Author takes that as a sign to
    // check again.
    group_seconds_.push_back(seconds);
  }
  return true;
}

ZoneEstimate VideoZoneJob::Estimate() const {
  ZoneEstimate estimate;
  double least = 0, typical = 0, most = 0;
  for (size_t g = 0; g < groups_.size() && g < group_seconds_.size(); ++g) {
    // The widest the zone's audio can be for this group: read the format again from the first
    // track (Check made sure they agree).
    dvda::WavSource first;
    // Stays in force for an AC-3 zone, and also when an LPCM group's first track cannot be opened
    // here.
    double audioBytesPerSecond = kAc3BitRate / 8.0;
    if (options_.audio == ZoneAudio::kLpcm && !groups_[g].tracks.empty() &&
        OpenTrack(first, groups_[g].tracks[0]) == 0) {
      const ZoneAudioFormat zone =
          ZoneFormatFor(options_.audio, first.sampleRate, first.bitsPerSample, first.channels);
      audioBytesPerSecond = zone.sampleRate * zone.channels * (zone.bitsPerSample / 8.0);
    }
    least += (audioBytesPerSecond + kLeastVideoBytesPerSecond) * group_seconds_[g];
    // For 48 kHz 16-bit stereo LPCM the audio is 192,000 bytes a second, so a second counts
    // 202,000 bytes at least, 192,000 * 1.05 + 34,000 = 235,600 typically and 321,600 at most.
    typical +=
        (audioBytesPerSecond * kPackOverhead + kTypicalVideoBytesPerSecond) * group_seconds_[g];
    most += (audioBytesPerSecond * kPackOverhead + kMostVideoBytesPerSecond) * group_seconds_[g];
  }
  estimate.least_bytes = static_cast<uint64_t>(least);
  estimate.typical_bytes = static_cast<uint64_t>(typical);
  estimate.most_bytes = static_cast<uint64_t>(most) + kStructure_bytes;
  // Doubled because the encoded titles stay on disk until Author returns, while dvdauthor writes
  // the structure made from them.
  estimate.temporary_bytes = 2 * estimate.most_bytes;
  return estimate;
}

bool VideoZoneJob::Author(const std::string& workDir, std::string* error) {
  files_.clear();
  // Lengths from an earlier Check are used again; the sizes agree only if every group passed.
  if (group_seconds_.size() != groups_.size() && !Check(error)) return false;
  const VideoEncoder* encoder = LoadVideoEncoder(error);
  if (encoder == nullptr) return false;
  const PictureFormat picture = PictureFormatFor(options_.standard);
  double total_seconds = 0;
  for (double s : group_seconds_) total_seconds += s;
  double done_seconds = 0;

  std::vector<ProjectTitle> titles;
  std::vector<std::string> intermediates;
  // Removes the intermediates on every way out, success included. It holds a pointer to the list,
  // so paths added later count too, and it is declared after the list so that it is destroyed
  // first.
  struct Cleanup {
    std::vector<std::string>* paths;
    ~Cleanup() {
      std::error_code ec;
      for (const std::string& p : *paths) fs::remove(p, ec);
    }
  } cleanup{&intermediates};

  // Title sets by audio format: a set's titles must share one.
  std::map<std::tuple<uint32_t, uint16_t, uint16_t>, uint32_t> setOf;
  std::tuple<uint32_t, uint16_t, uint16_t> previous{};
  uint32_t titleSet = 0;

  const auto encodeStart = std::chrono::steady_clock::now();
  for (size_t g = 0; g < groups_.size(); ++g) {
    const ZoneGroup& group = groups_[g];
    std::vector<std::unique_ptr<dvda::WavSource>> sources;
    std::vector<dvda::WavSource*> tracks;
    StillText text;
    text.title = group.name.empty() ? "Disc " + std::to_string(g + 1) : group.name;
    for (size_t t = 0; t < group.tracks.size(); ++t) {
      auto source = std::make_unique<dvda::WavSource>();
      if (OpenTrack(*source, group.tracks[t]) != 0) {
        *error = group.tracks[t].path + ": cannot be read";
        return false;
      }
      // The name the compilation gives, else the file's title tag, else the track's number.
      std::string name = group.tracks[t].name;
      if (name.empty()) name = source->tags.title;
      if (name.empty()) name = "Track " + TwoDigits(t + 1);
      const double frameBytes = static_cast<double>(Frame_bytes(*source));
      // Adding 0.5 rounds to the nearest second: 225.5 s becomes 226 and shows as 3:46. Minutes
      // are not carried into hours, so 3700 s shows as 61:40.
      const auto seconds = static_cast<uint64_t>(
          static_cast<double>(source->audio_bytes) / frameBytes / source->sampleRate + 0.5);
      char length[48];
      std::snprintf(length, sizeof length, "%llu:%02llu",
                    static_cast<unsigned long long>(seconds / 60),
                    static_cast<unsigned long long>(seconds % 60));
      text.lines.push_back({TwoDigits(t + 1) + "  " + name, length});
      // Borrowed pointers: `sources` owns the objects and lives until the end of this pass, after
      // encodeTitle has returned.
      tracks.push_back(source.get());
      sources.push_back(std::move(source));
    }
    // The group's number is still used up: if the second of three groups is empty, the files are
    // title-01.mpg and title-03.mpg.
    if (tracks.empty()) continue;
    const ZoneAudioFormat zone = ZoneFormatFor(options_.audio, tracks[0]->sampleRate,
                                               tracks[0]->bitsPerSample, tracks[0]->channels);
    const auto format = std::tuple(zone.sampleRate, zone.bitsPerSample, zone.channels);
    // Only the title just before is compared, so formats A, A, B, A give sets 1, 1, 2, 3. Sets
    // therefore number from 1 without gaps and never decrease from title to title.
    if (titleSet == 0 || format != previous) ++titleSet;
    previous = format;
    setOf[format] = titleSet;

    const auto still = encoder->renderStill(text, picture, error);
    if (!still) return false;
    ProjectTitle title;
    title.file = "title-" + TwoDigits(g + 1) + ".mpg";
    title.titleSet = titleSet;
    const std::string path = workDir + "/" + title.file;
    // Listed before encoding starts, so that a partly written file is removed after a failure as
    // well.
    intermediates.push_back(path);
    EncodedTitle encoded;
    const double groupStart = done_seconds;
    auto report = [&](uint64_t framesDone) {
      if (!progress || total_seconds <= 0) return;
      // The encoder counts frames at the zone's rate, which may differ from the source's. With
      // groups of 600 s and 1800 s, halfway through the second gives 0.9 * 1500 / 2400 = 0.5625.
      const double at = groupStart + static_cast<double>(framesDone) / zone.sampleRate;
      progress(0.9 * at / total_seconds, "DVD-Video title " + std::to_string(g + 1));
    };
    if (!encoder->encodeTitle(tracks, options_, *still, path, abortRequested, report, &encoded,
                              error)) {
      // A cancellation keeps its bare text, the same as the one set after the loop; other errors
      // gain the title's number.
      if (*error != "cancelled")
        *error = "DVD-Video title " + std::to_string(g + 1) + ": " + *error;
      return false;
    }
    title.chapter_frames = encoded.chapter_frames;
    titles.push_back(title);
    done_seconds += group_seconds_[g];
  }
  encode_seconds_ = Seconds(encodeStart);
  if (titles.empty()) {
    *error = "the DVD-Video zone needs a track";
    return false;
  }
  // The last look at the flag in this method: RunDvdauthor is not handed it.
  if (abortRequested.load()) {
    *error = "cancelled";
    return false;
  }

  if (progress) progress(0.9, "DVD-Video structure");
  const auto structureStart = std::chrono::steady_clock::now();
  const std::string structure = workDir + "/" + kStructureDir;
  std::error_code ec;
  // Files left by an earlier run could otherwise be taken for this run's output when the structure
  // is inspected.
  fs::remove_all(structure, ec);
  {
    // The block closes the stream, and so writes out its buffer, before dvdauthor is started on
    // the file.
    std::ofstream xml(workDir + "/" + kXmlName, std::ios::trunc);
    xml << DvdauthorXml(titles, options_.standard, kStructureDir);
    if (!xml) {
      *error = "cannot write " + workDir + "/" + kXmlName;
      return false;
    }
  }
  intermediates.push_back(workDir + "/" + kXmlName);
  intermediates.push_back(workDir + "/" + kLogName);
  const bool ran = RunDvdauthor(workDir, kXmlName, kLogName, options_.standard, error);
  structure_seconds_ = Seconds(structureStart);
  if (!ran) {
    fs::remove_all(structure, ec);
    return false;
  }
  // Its output must be a whole structure: the manager and one information file per title set,
  // each with its signature, and a title set for each of ours.
  const std::string videoTs = structure + "/VIDEO_TS";
  const std::vector<ZoneFile> made = FindZoneFiles(videoTs);
  std::string why;
  const bool whole =
      IsWholeZone(made, &why) && std::any_of(made.begin(), made.end(), [&](const ZoneFile& f) {
        // Looks for the highest set number: with three sets, VTS_03_1.VOB must be there.
        return f.name == "VTS_" + TwoDigits(titleSet) + "_1.VOB";
      });
  if (!whole) {
    fs::remove_all(structure, ec);
    *error = "dvdauthor left an incomplete DVD-Video structure" + (why.empty() ? "" : ": " + why);
    return false;
  }
  // The structure takes the place of workDir/VIDEO_TS.
  const std::string target = workDir + "/VIDEO_TS";
  // A directory cannot be renamed onto one that has files in it, so the previous zone goes first,
  // and only once the new one has passed inspection.
  fs::remove_all(target, ec);
  fs::rename(videoTs, target, ec);
  if (ec) {
    *error = "cannot move the DVD-Video zone into " + target + ": " + ec.message();
    fs::remove_all(structure, ec);
    return false;
  }
  fs::remove_all(structure, ec);
  // Listed afresh because the paths in `made` still point to where the files were before the move.
  files_ = FindZoneFiles(target);
  if (progress) progress(1.0, "DVD-Video structure");
  return true;
}

}  // namespace dvdv
