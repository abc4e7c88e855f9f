// SPDX-License-Identifier: GPL-3.0-or-later
#include "compilation/AddFiles.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "dvda/input/AlbumCue.h"

namespace compilation {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAudioExtensions[] = {".wav",  ".wave", ".rf64", ".bw64", ".aif",
                                            ".aiff", ".aifc", ".flac", ".cue"};

bool IsAudioName(const fs::path& path) {
  const std::string ext = path.extension().string();
  return std::any_of(std::begin(kAudioExtensions), std::end(kAudioExtensions),
                     [&](const char* e) { return ::strcasecmp(ext.c_str(), e) == 0; });
}

bool IsCue(const fs::path& path) { return ::strcasecmp(path.extension().c_str(), ".cue") == 0; }

void ExpandFolder(const fs::path& folder, std::vector<std::string>* out) {
  std::error_code ec;
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(folder, ec)) entries.push_back(entry.path());
  std::sort(entries.begin(), entries.end());
  // The audio files the folder's sheets name come in through their sheets.
  std::set<fs::path> named;
  for (const fs::path& p : entries) {
    if (!IsCue(p)) continue;
    std::ifstream in(p);
    std::stringstream text;
    text << in.rdbuf();
    dvda::AlbumCue cue;
    if (dvda::ParseAlbumCue(text.str(), &cue).empty()) named.insert(folder / cue.file);
  }
  for (const fs::path& p : entries) {
    if (fs::is_directory(fs::symlink_status(p, ec)))
      ExpandFolder(p, out);
    else if (IsAudioName(p) && !named.count(p))
      out->push_back(p.string());
  }
}

}  // namespace

std::vector<std::string> ExpandAudioPaths(const std::vector<std::string>& paths) {
  std::vector<std::string> files;
  std::error_code ec;
  for (const std::string& path : paths) {
    if (fs::is_directory(path, ec))
      ExpandFolder(path, &files);
    else
      files.push_back(path);
  }
  return files;
}

AddResult AddAudioFiles(Compilation& c, std::optional<std::uint32_t> group,
                        const std::vector<std::string>& paths) {
  AddResult result;
  const bool newGroup = !group || *group >= c.groupCount();
  result.group = newGroup ? c.groupCount() : *group;
  if (newGroup && c.groupCount() >= kMaxGroups) {
    result.refusal = InputRefusal{kGroupLimitMessage,
                                  RefusalText(AppendRefusal::GroupLimit, 0, FileOwnership::Borrowed)
                                      .substr(std::string(kGroupLimitMessage).size() + 1)};
    return result;
  }
  std::vector<TrackFile> group_tracks(c.tracks(result.group).begin(), c.tracks(result.group).end());
  const std::size_t before = group_tracks.size();
  for (const std::string& path : ExpandAudioPaths(paths)) {
    std::vector<TrackFile> added;
    result.refusal = ReadTrackInput(path, Audience::Desktop, &added);
    for (std::size_t i = 0; !result.refusal && i < added.size(); ++i)
      result.refusal =
          CheckGroupFormat(group_tracks, added[i], result.group + 1, Audience::Desktop);
    if (result.refusal) return result;
    group_tracks.insert(group_tracks.end(), added.begin(), added.end());
  }
  for (std::size_t i = 0; i < group_tracks.size(); ++i)
    group_tracks[i].number = static_cast<std::uint32_t>(i + 1);
  const std::span<const TrackFile> added(group_tracks.begin() + static_cast<long>(before),
                                         group_tracks.end());
  if (group_tracks.size() < 1 || group_tracks.size() > kMaxTracksPerGroup) {
    const std::string text =
        RefusalText(AppendRefusal::TrackCount, group_tracks.size(), FileOwnership::Borrowed);
    result.refusal =
        InputRefusal{kTrackCountMessage, text.substr(std::string(kTrackCountMessage).size() + 1)};
    return result;
  }
  // A new group whose first track comes from an album's CUE sheet takes the album's title, as a
  // ripped CD's group takes its CD-Text's.
  GroupInfo info;
  if (newGroup) info.albumTitle = added.front().albumTitle;
  const bool appended = newGroup ? c.AppendGroup(added, info) : c.AppendTracks(result.group, added);
  if (!appended) {
    result.refusal = InputRefusal{kTrackCountMessage, {}};
    return result;
  }
  result.added = added.size();
  return result;
}

}  // namespace compilation
