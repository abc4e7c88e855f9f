// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/VerifyReport.h"

#include <cstdio>

namespace cli {

bool PrintVerification(const dvda::Verification& result, const char* command) {
  size_t identical = 0;
  for (const dvda::TrackVerdict& v : result.tracks) {
    if (v.identical) {
      ++identical;
      std::printf("%u-%02u\tidentical\n", v.group, v.track);
      continue;
    }
    std::printf("%u-%02u\tdiffers", v.group, v.track);
    if (v.compared)
      std::printf(" at byte %llu (%s)", static_cast<unsigned long long>(v.firstDifference_bytes),
                  dvda::AudioTime(v.firstDifference_bytes).c_str());
    if (!v.note.empty()) std::printf(": %s", v.note.c_str());
    if (!v.wavPath.empty()) std::printf("\t%s", v.wavPath.c_str());
    std::printf("\n");
  }
  if (!result.error.empty()) {
    std::fprintf(
        stderr, "merivox-cli %s: %s\n", command,
        result.stopped ? "stopped before the comparison was complete" : result.error.c_str());
    return false;
  }
  if (result.AllIdentical()) {
    std::printf("All %zu tracks identical\n", identical);
    return true;
  }
  std::printf("%zu of %zu tracks differ\n", result.tracks.size() - identical, result.tracks.size());
  return false;
}

}  // namespace cli
