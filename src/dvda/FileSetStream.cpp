// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/FileSetStream.h"

#include <algorithm>
#include <cstring>

#include "dvda/AuthoringJob.h"
#include "dvda/PackFormat.h"

namespace dvda {

namespace {

// A reader of bytes held in memory.
FileReader MemoryReader(const std::vector<uint8_t>& bytes) {
  return [&bytes](uint64_t offset, std::span<uint8_t> out, std::string*) -> int64_t {
    if (offset >= bytes.size()) return 0;
    const size_t n = std::min<uint64_t>(out.size(), bytes.size() - offset);
    std::memcpy(out.data(), bytes.data() + offset, n);
    return static_cast<int64_t>(n);
  };
}

bool SamePlacement(const TrackPlacement& a, const WavSource& b) {
  return a.startPTS == b.startPTS && a.firstPack == b.firstPack && a.lastPack == b.lastPack;
}

}  // namespace

FileSetStream::FileSetStream(AuthoringJob& job, FileSetPlan plan)
    : job_(job), plan_(std::move(plan)) {}

FileSetStream::~FileSetStream() = default;

FileSet FileSetStream::Files() {
  FileSet files = plan_.files;
  for (FileSetFile& file : files) {
    if (file.name == kPlayPointerFileName) {
      file.read = MemoryReader(plan_.playPointerFile);
    } else if (file.name == kManagerFileName || file.name == kManagerBackupFileName) {
      file.read = MemoryReader(plan_.managerIfo);
    } else {
      const uint32_t g = static_cast<uint32_t>(std::stoul(file.name.substr(4, 2)));
      const uint32_t k = static_cast<uint32_t>(std::stoul(file.name.substr(7, 1)));
      if (k == 0) {  // ATS_nn_0.IFO and .BUP
        file.read = MemoryReader(plan_.titleSets[g - 1].ifo);
        continue;
      }
      // The audio object files of a title set cut its one pack stream into pieces.
      const uint64_t start = uint64_t{k - 1} * pack::kPacksPerAobFile * pack::kPackBytes;
      file.read = [this, g, start](uint64_t offset, std::span<uint8_t> out, std::string* error) {
        return ReadAob(g, start + offset, out, error);
      };
    }
  }
  return files;
}

std::string FileSetStream::Failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

int64_t FileSetStream::Failed(const std::string& text, std::string* error) {
  {
    std::lock_guard lock(mutex_);
    if (failure_.empty()) failure_ = text;
  }
  if (error != nullptr) *error = text;
  return -1;
}

bool FileSetStream::NextPack(uint8_t* d, std::string* error) {
  if (packer_->NextPack(d)) return true;
  Failed(
      packer_->Failure().empty() ? "the audio ended before the planned packs" : packer_->Failure(),
      error);
  return false;
}

int64_t FileSetStream::ReadAob(uint32_t g, uint64_t groupOffset, std::span<uint8_t> out,
                               std::string* error) {
  {
    std::lock_guard lock(mutex_);
    if (!failure_.empty()) {
      if (error != nullptr) *error = failure_;
      return -1;
    }
  }
  if (job_.abortRequested.load()) return Failed("stopped", error);
  if (g != group_) {
    if (groupOffset != 0 || g < 1 || g > plan_.titleSets.size())
      return Failed("the audio of group " + std::to_string(g) + " was asked for out of order",
                    error);
    packer_.reset();  // closes the last group's files first
    packer_ = job_.NewPacker(g, true);
    if (packer_ == nullptr) return Failed("group " + std::to_string(g) + " has no tracks", error);
    group_ = g;
    position_ = 0;
  }
  if (groupOffset != position_)
    return Failed("the audio of group " + std::to_string(g) + " was asked for out of order", error);

  const TitleSetPlan& set = plan_.titleSets[g - 1];
  const uint64_t total = uint64_t{set.packCount} * pack::kPackBytes;
  const uint64_t n = std::min<uint64_t>(out.size(), total - position_);
  uint64_t done = 0;
  while (done < n) {
    const uint64_t within = position_ % pack::kPackBytes;
    uint64_t step = 0;
    if (within == 0 && n - done >= pack::kPackBytes) {
      // Whole packs are built where the reader wants them.
      if (!NextPack(out.data() + done, error)) return -1;
      step = pack::kPackBytes;
    } else {
      if (within == 0 && !NextPack(partialPack_, error)) return -1;
      step = std::min<uint64_t>(n - done, pack::kPackBytes - within);
      std::memcpy(out.data() + done, partialPack_ + within, step);
    }
    done += step;
    position_ += step;
  }

  if (position_ == total && checkedGroup_ != g) {
    checkedGroup_ = g;
    // The packs are the plan's only if the packing ended where the plan said and placed every
    // track where the tables already say it lies.
    bool same = packer_->Finished() && packer_->PacksBuilt() == set.packCount;
    for (uint32_t i = 0; same && i < set.tracks.size(); ++i)
      same = SamePlacement(set.tracks[i], *job_.Source(g, i));
    if (!same)
      return Failed("the audio of group " + std::to_string(g) + " differs from its plan", error);
    packer_.reset();  // the group's files are closed once its last pack is out
  }
  return static_cast<int64_t>(n);
}

}  // namespace dvda
