// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/FileSetPlan.h"

#include <algorithm>

#include "dvda/AmgIfoWriter.h"
#include "dvda/AtsIfoWriter.h"
#include "dvda/AuthoringJob.h"
#include "dvda/PackFormat.h"
#include "dvda/SappFormat.h"
#include "dvda/SappWriter.h"

namespace dvda {

// Backups count too, since they have their own records. The sum is 0 until PlanManagerFiles has
// filled `files`.
uint64_t FileSetPlan::Total_bytes() const {
  uint64_t total = 0;
  for (const FileSetFile& file : files) total += file.size_bytes;
  return total;
}

// Must run before FileSetPlan::PlanManagerFiles, which takes the placements, the codes and the
// file sizes from here. A false return leaves the members partly updated, so the set must not be
// used then.
bool TitleSetPlan::Place(const AudioFormat& f, TitleSetTracks placed) {
  format = f;
  tracks = std::move(placed);
  if (tracks.empty()) return false;
  // Pack numbers count from 0 within the title set, so the last track's last pack plus one is the
  // total.
  packCount = tracks.back().lastPack + 1;
  aob_bytes.clear();
  // Fills each file before starting the next. 600000 packs give 524272 and 75728, that is
  // 1,073,709,056 and 155,090,944 bytes.
  for (uint32_t left = packCount; left > 0;) {
    const uint32_t packs = std::min(left, pack::kPacksPerAobFile);
    aob_bytes.push_back(uint64_t{packs} * pack::kPack_bytes);
    left -= packs;
  }
  ifo = BuildAtsIfo(tracks, format.codes);
  return !ifo.empty() && aob_bytes.size() <= kMaxAobFilesPerTitleSet;
}

bool FileSetPlan::PlanManagerFiles() {
  std::vector<TitleSetTracks> placements;
  std::vector<FormatCodes> codes;
  for (const TitleSetPlan& set : titleSets) {
    placements.push_back(set.tracks);
    codes.push_back(set.format.codes);
  }
  managerIfo = BuildAmgIfo(placements);
  const std::vector<uint8_t> block = BuildSappBlock(placements, codes);
  // An empty result from either builder means failure. Returning here leaves the earlier `files`
  // and `contents` as they were, though `managerIfo` is already replaced.
  if (managerIfo.empty() || block.empty()) return false;
  playPointerFile.clear();
  for (int i = 0; i < sapp::kBlockCopies; ++i)
    playPointerFile.insert(playPointerFile.end(), block.begin(), block.end());

  using Kind = PlannedContent::Kind;
  files.clear();
  contents.clear();
  // Appending to both vectors in one place keeps `files[i]` and `contents[i]` describing the same
  // file, which FileSetStream::Files relies on.
  auto add = [&](const std::string& name, uint64_t bytes, PlannedContent content) {
    files.push_back({name, bytes, {}, {}});
    contents.push_back(content);
  };
  add(kPlayPointerFileName, playPointerFile.size(), {Kind::kPlayPointers});
  add(kManagerFileName, managerIfo.size(), {Kind::kManager});
  add(kManagerBackupFileName, managerIfo.size(), {Kind::kManager});
  // The order of these calls is the disc order: info file, audio objects, backup. The backup takes
  // the info file's size because both hold the same bytes.
  for (uint32_t g = 1; g <= titleSets.size(); ++g) {
    const TitleSetPlan& set = titleSets[g - 1];
    add(TitleSetIfoName(g), set.ifo.size(), {Kind::kTitleSetInfo, g});
    for (uint32_t k = 1; k <= set.aob_bytes.size(); ++k)
      add(AobFileName(g, k), set.aob_bytes[k - 1], {Kind::kAudioObject, g, k});
    add(TitleSetBupName(g), set.ifo.size(), {Kind::kTitleSetInfo, g});
  }
  return true;
}

// Every track's packs and times follow from the audio byte counts alone (AobPacker::PlaceTracks,
// the packer's own rule).
int AuthoringJob::PlanDVDAudio(FileSetPlan* plan) {
  if (CheckJob() != 0) return 1;
  // Built in a local, so the caller's plan stays untouched on every failure.
  FileSetPlan result;
  for (uint32_t g = 1; g <= groupCount; ++g) {
    const AudioFormat format = GroupFormat(g);
    std::vector<uint64_t> bytes;
    for (const auto& source : sources[g - 1]) bytes.push_back(source->audio_bytes);
    TitleSetTracks tracks = AobPacker::PlaceTracks(bytes, format);
    // `bytes` and `tracks` are matched by index, so the placements must come back in the order of
    // the group's sources.
    for (size_t i = 0; i < tracks.size(); ++i)
      tracks[i].duration = AobPacker::Duration_90kHz(bytes[i], format);
    TitleSetPlan set;
    if (!set.Place(format, std::move(tracks))) return Fail(AuthoringFailure::kInternal);
    result.titleSets.push_back(std::move(set));
  }
  // The track count was checked, so only an inconsistency of the job's groups fails here.
  if (!result.PlanManagerFiles()) return Fail(AuthoringFailure::kInternal);
  *plan = std::move(result);
  return 0;
}

}  // namespace dvda
