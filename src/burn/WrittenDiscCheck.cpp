// SPDX-License-Identifier: GPL-3.0-or-later
#include "burn/WrittenDiscCheck.h"

#include <vector>

#include "dvda/read/FileSetReader.h"
#include "dvda/read/Verification.h"

namespace burn {

// Opens the disc as a file set, pairs it with the compilation's tracks and turns the verdicts into
// one result. That result starts as kUnreadable, so the early returns for a failed open or a read
// error need to fill in only the detail.
WrittenDiscCheck CheckWrittenDisc(const std::string& discPath,
                                  const compilation::Compilation& compilation,
                                  const std::atomic<bool>* stop,
                                  const std::function<void(int)>& progress) {
  WrittenDiscCheck check;
  std::string error;
  auto set = dvda::FileSetReader::Open(dvda::OpenUdfSource(discPath, &error), &error);
  if (!set) {
    check.detail = error;
    return check;
  }
  std::vector<std::vector<dvda::TrackSource>> groups;
  for (std::uint32_t g = 0; g < compilation.groupCount(); ++g) {
    groups.emplace_back();
    for (const compilation::TrackFile& track : compilation.tracks(g))
      groups.back().push_back({track.path, track.range});
  }
  // Starts below the range so that position 0 is reported too.
  int lastPosition = -1;
  const dvda::Verification v =
      dvda::VerifyAgainstWavs(*set, groups, stop, [&](std::uint64_t done, std::uint64_t total) {
        // Whole thousandths: 5,000,000 of 8,000,000 gives 625, and so does 5,004,000, which
        // therefore makes no second call. A total of zero counts as complete and avoids the
        // division.
        const int position = total == 0 ? 1000 : static_cast<int>(done * 1000 / total);
        if (position != lastPosition && progress) progress(position);
        lastPosition = position;
      });
  // Tested before the error, so a stopped run is reported as stopped even if an error is set.
  if (v.stopped) {
    check.result = WrittenDiscCheck::Result::kStopped;
    return check;
  }
  if (!v.error.empty()) {
    check.detail = v.error;
    return check;
  }
  for (const dvda::TrackVerdict& t : v.tracks) check.tracks += t.identical ? 1 : 0;
  const dvda::TrackVerdict* first = v.FirstDifferent();
  // No differing track is not enough: without any verdicts the result is kDiffers with an empty
  // detail.
  if (first == nullptr && !v.tracks.empty()) {
    check.result = WrittenDiscCheck::Result::kIdentical;
    return check;
  }
  check.result = WrittenDiscCheck::Result::kDiffers;
  if (first != nullptr) {
    check.detail =
        "Group " + std::to_string(first->group) + ", track " + std::to_string(first->track);
    if (!first->wavPath.empty()) check.detail += " (" + first->wavPath + ")";
    check.detail += " differs";
    // The position is given only when audio was compared; otherwise the note alone can explain the
    // difference.
    if (first->compared)
      check.detail += " at " +
                      dvda::AudioTime(first->firstDifference_bytes, first->bytesPerSecond) +
                      ", byte " + std::to_string(first->firstDifference_bytes);
    if (!first->note.empty()) check.detail += ": " + first->note;
  }
  return check;
}

}  // namespace burn
