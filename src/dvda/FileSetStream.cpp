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
  // The vector is captured by reference, so these readers are valid only while the stream that
  // owns the plan lives.
  return [&bytes](uint64_t offset, std::span<uint8_t> out, std::string*) -> int64_t {
    if (offset >= bytes.size()) return 0;
    const size_t n = std::min<uint64_t>(out.size(), bytes.size() - offset);
    std::memcpy(out.data(), bytes.data() + offset, n);
    return static_cast<int64_t>(n);
  };
}

}  // namespace

FileSetStream::FileSetStream(AuthoringJob& job, FileSetPlan plan)
    : job_(job), plan_(std::move(plan)) {}

FileSetStream::~FileSetStream() = default;

FileSet FileSetStream::Files() {
  using Kind = PlannedContent::Kind;
  FileSet files = plan_.files;
  for (size_t i = 0; i < files.size(); ++i) {
    const PlannedContent& content = plan_.contents[i];
    switch (content.kind) {
      case Kind::kPlayPointers:
        files[i].read = MemoryReader(plan_.playPointerFile);
        break;
      case Kind::kManager:
        files[i].read = MemoryReader(plan_.managerIfo);
        break;
      case Kind::kTitleSetInfo:
        files[i].read = MemoryReader(plan_.titleSets[content.titleSet - 1].ifo);
        break;
      case Kind::kAudioObject: {
        // The audio object files of a title set cut its one pack stream into pieces.
        const uint32_t g = content.titleSet;
        const uint64_t start =
            uint64_t{content.aob - 1} * pack::kPacksPerAobFile * pack::kPack_bytes;
        files[i].read = [this, g, start](uint64_t offset, std::span<uint8_t> out,
                                         std::string* error) {
          return ReadAob(g, start + offset, out, error);
        };
        break;
      }
    }
  }
  return files;
}

std::string FileSetStream::Failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

// Keeps the first text only, while `error` gets this one; the -1 lets callers return the result
// directly.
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
  const uint64_t total = uint64_t{set.packCount} * pack::kPack_bytes;
  const uint64_t n = std::min<uint64_t>(out.size(), total - position_);
  uint64_t done = 0;
  while (done < n) {
    const uint64_t within = position_ % pack::kPack_bytes;
    uint64_t step = 0;
    if (within == 0 && n - done >= pack::kPack_bytes) {
      // Whole packs are built where the reader wants them.
      if (!NextPack(out.data() + done, error)) return -1;
      step = pack::kPack_bytes;
    } else {
      if (within == 0 && !NextPack(partialPack_, error)) return -1;
      step = std::min<uint64_t>(n - done, pack::kPack_bytes - within);
      std::memcpy(out.data() + done, partialPack_ + within, step);
    }
    done += step;
    position_ += step;
  }

  if (position_ == total && checkedGroup_ != g) {
    checkedGroup_ = g;
    // The packing read exactly the bytes the plan was made from (it fails otherwise), so it
    // placed the tracks as the plan did; it must also have ended where the plan ends.
    if (!packer_->Finished() || packer_->PacksBuilt() != set.packCount)
      return Failed("the audio of group " + std::to_string(g) + " differs from its plan", error);
    packer_.reset();  // the group's files are closed once its last pack is out
  }
  return static_cast<int64_t>(n);
}

}  // namespace dvda
