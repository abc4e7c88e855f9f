// SPDX-License-Identifier: GPL-3.0-or-later
#include "compilation/Compilation.h"

#include <unistd.h>

#include "advice/UserAdvice.h"
#include "platform/MessageBox.h"

namespace compilation {
// Frees one group's records: each owned WAV file (a rip, not a file of the user's) is deleted
// first; a file that is already gone or cannot be deleted is ignored, the record goes all the
// same.
void Compilation::FreeGroup(std::vector<TrackFile>& group, const GroupInfo& info) const {
  if (ownership_ == FileOwnership::Owned) {
    for (const TrackFile& track : group) {
      if (!track.path.empty() && !track.userFile) ::unlink(track.path.c_str());
    }
    if (!info.ripLog.empty()) ::unlink(info.ripLog.c_str());
  }
  group.clear();
}

const char* RefusalMessage(AppendRefusal refusal) {
  switch (refusal) {
    case AppendRefusal::GroupLimit:
      return kGroupLimitMessage;
    case AppendRefusal::TrackCount:
      return kTrackCountMessage;
    case AppendRefusal::None:
      break;
  }
  return nullptr;
}

std::string RefusalText(AppendRefusal refusal, std::size_t tracks, FileOwnership ownership) {
  const advice::Wording wording =
      ownership == FileOwnership::Owned ? advice::Wording::Desktop : advice::Wording::CommandLine;
  switch (refusal) {
    case AppendRefusal::GroupLimit:
      return advice::WithAdvice(kGroupLimitMessage,
                                advice::AdviceForGroupLimit(kMaxGroups, wording));
    case AppendRefusal::TrackCount:
      return advice::WithAdvice(kTrackCountMessage,
                                advice::AdviceForTrackCount(tracks, kMaxTracksPerGroup, wording));
    case AppendRefusal::None:
      break;
  }
  return {};
}

Compilation::~Compilation() { Clear(); }

std::uint32_t Compilation::trackCount(std::uint32_t g) const {
  return g < groups_.size() ? static_cast<std::uint32_t>(groups_[g].size()) : 0;
}

// The span views the stored records without copying them, so it must not be used once the group is
// removed or cleared.
std::span<const TrackFile> Compilation::tracks(std::uint32_t g) const {
  if (g >= groups_.size()) return {};
  return groups_[g];
}

const GroupInfo& Compilation::group(std::uint32_t g) const {
  static const GroupInfo kNone;
  return g < info_.size() ? info_[g] : kNone;
}

bool Compilation::AnyDamaged() const {
  for (const auto& group : groups_)
    for (const TrackFile& track : group)
      if (track.Damaged()) return true;
  return false;
}

std::uint32_t Compilation::TotalMegabytes() const {
  std::uint32_t total = 0;
  for (const auto& group : groups_) {
    for (const TrackFile& track : group) {
      // The disc holds a 20-bit sample in two and a half bytes, a file in three.
      const std::uint64_t onDisc =
          track.format.bitsPerSample == 20 ? track.size / 6 * 5 : track.size;
      total += static_cast<std::uint32_t>(onDisc / 1'000'000u);
    }
  }
  return total;
}

AppendRefusal Compilation::CheckAppendGroup(std::size_t trackCount) const {
  if (groups_.size() >= kMaxGroups) return AppendRefusal::GroupLimit;
  if (trackCount < 1 || trackCount > kMaxTracksPerGroup) return AppendRefusal::TrackCount;
  return AppendRefusal::None;
}

bool Compilation::AppendGroup(std::span<const TrackFile> records, const GroupInfo& info) {
  if (CheckAppendGroup(records.size()) != AppendRefusal::None) return false;
  groups_.emplace_back(records.begin(), records.end());
  info_.push_back(info);
  return true;
}

bool Compilation::AppendTracks(std::uint32_t g, std::span<const TrackFile> records) {
  if (g >= groups_.size() || groups_[g].size() + records.size() > kMaxTracksPerGroup) return false;
  for (TrackFile record : records) {
    record.number = static_cast<std::uint32_t>(groups_[g].size() + 1);
    groups_[g].push_back(std::move(record));
  }
  return true;
}

bool Compilation::OfferGroup(std::span<const TrackFile> records, void* owner,
                             const GroupInfo& info) {
  if (const std::string text =
          RefusalText(CheckAppendGroup(records.size()), records.size(), ownership_);
      !text.empty()) {
    platform::ShowError(text, owner);
    return false;
  }
  return AppendGroup(records, info);
}

bool Compilation::ClearCompilation(void* owner) {
  if (!platform::AskYesNo(kClearQuestion, owner)) return false;
  Clear();
  return true;
}

bool Compilation::DeleteGroup(std::uint32_t selectedGroup, void* owner) {
  if (selectedGroup >= groups_.size()) return false;
  if (!platform::AskYesNo(kDeleteGroupQuestion, owner)) return false;
  // RemoveGroup tests the slot again, so the answer is false if it is no longer in use after the
  // question.
  return RemoveGroup(selectedGroup);
}

void Compilation::Clear() {
  for (std::size_t g = 0; g < groups_.size(); ++g) FreeGroup(groups_[g], info_[g]);
  groups_.clear();
  info_.clear();
}

bool Compilation::RemoveGroup(std::uint32_t g) {
  if (g >= groups_.size()) return false;
  FreeGroup(groups_[g], info_[g]);
  groups_.erase(groups_.begin() + g);
  info_.erase(info_.begin() + g);
  return true;
}

}  // namespace compilation
