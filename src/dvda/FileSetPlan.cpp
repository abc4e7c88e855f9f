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

uint64_t FileSetPlan::TotalBytes() const {
  uint64_t total = 0;
  for (const FileSetFile& file : files) total += file.sizeBytes;
  return total;
}

// Every track's packs and times follow from the audio byte counts alone (AobPacker::PlaceTracks,
// the packer's own rule).
int AuthoringJob::PlanDVDAudio(FileSetPlan* plan) {
  if (CheckJob() != 0) return 1;
  FileSetPlan result;
  std::vector<TitleSetTracks> titleSets;
  std::vector<uint32_t> aobFiles;
  for (uint32_t g = 1; g <= groupCount; ++g) {
    TitleSetPlan set;
    set.format = GroupFormat(g);
    std::vector<uint64_t> bytes;
    for (const auto& source : sources[g - 1]) bytes.push_back(source->audioBytes);
    set.tracks = AobPacker::PlaceTracks(bytes, set.format);
    for (size_t i = 0; i < set.tracks.size(); ++i)
      set.tracks[i].duration = AobPacker::Duration_90kHz(bytes[i], set.format);
    set.packCount = set.tracks.back().lastPack + 1;
    for (uint32_t left = set.packCount; left > 0;) {
      const uint32_t packs = std::min(left, pack::kPacksPerAobFile);
      set.aobBytes.push_back(uint64_t{packs} * pack::kPackBytes);
      left -= packs;
    }
    set.ifo = BuildAtsIfo(set.tracks, set.format.codes);
    if (set.ifo.empty() || set.aobBytes.size() > kMaxAobFilesPerTitleSet)
      return Fail(AuthoringFailure::kInternal);
    titleSets.push_back(set.tracks);
    aobFiles.push_back(static_cast<uint32_t>(set.aobBytes.size()));
    result.titleSets.push_back(std::move(set));
  }
  result.managerIfo = BuildAmgIfo(titleSets);
  const std::vector<uint8_t> block = BuildSappBlock(titleSets, TitleSetCodes());
  if (result.managerIfo.empty()) return Fail(AuthoringFailure::kInternal);
  if (block.empty()) return Fail(AuthoringFailure::kTooManyTracks);
  for (int i = 0; i < sapp::kBlockCopies; ++i)
    result.playPointerFile.insert(result.playPointerFile.end(), block.begin(), block.end());

  auto add = [&](const std::string& name, uint64_t bytes) {
    result.files.push_back({name, bytes, {}, {}});
  };
  add(kPlayPointerFileName, result.playPointerFile.size());
  add(kManagerFileName, result.managerIfo.size());
  add(kManagerBackupFileName, result.managerIfo.size());
  for (uint32_t g = 1; g <= groupCount; ++g) {
    const TitleSetPlan& set = result.titleSets[g - 1];
    add(TitleSetIfoName(g), set.ifo.size());
    for (size_t k = 0; k < set.aobBytes.size(); ++k)
      add(AobFileName(g, static_cast<uint32_t>(k + 1)), set.aobBytes[k]);
    add(TitleSetBupName(g), set.ifo.size());
  }
  *plan = std::move(result);
  return 0;
}

}  // namespace dvda
