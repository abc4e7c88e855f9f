// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/VerifyReport.h"

#include <cstdio>

#include "base/Counted.h"
#include "cli/Json.h"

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
                  dvda::AudioTime(v.firstDifference_bytes, v.bytesPerSecond).c_str());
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
    if (identical == 1)
      std::printf("1 track identical\n");
    else
      std::printf("All %zu tracks identical\n", identical);
    return true;
  }
  const std::size_t differ = result.tracks.size() - identical;
  std::printf("%zu of %s %s\n", differ,
              base::Counted(result.tracks.size(), "track", "tracks").c_str(),
              differ == 1 ? "differs" : "differ");
  return false;
}

bool PrintVerificationJson(const dvda::Verification& result) {
  JsonWriter out;
  std::size_t identical = 0;
  out.BeginObject().Key("tracks").BeginArray();
  for (const dvda::TrackVerdict& v : result.tracks) {
    identical += v.identical ? 1 : 0;
    out.BeginObject()
        .Key("group")
        .Number(v.group)
        .Key("track")
        .Number(v.track)
        .Key("wav")
        .String(v.wavPath)
        .Key("identical")
        .Bool(v.identical)
        .Key("compared")
        .Bool(v.compared)
        .Key("first_difference_byte");
    if (!v.identical && v.compared)
      out.Number(v.firstDifference_bytes);
    else
      out.Null();
    out.Key("note").String(v.note).EndObject();
  }
  out.EndArray()
      .Key("identical")
      .Number(identical)
      .Key("differ")
      .Number(result.tracks.size() - identical);
  out.Key("error");
  const std::string error =
      result.stopped ? "stopped before the comparison was complete" : result.error;
  if (result.error.empty()) {
    out.Null();
  } else {
    out.String(error);
    std::fprintf(stderr, "merivox-cli verify: %s\n", error.c_str());
  }
  const bool all = result.error.empty() && result.AllIdentical();
  out.Key("all_identical").Bool(all).EndObject();
  std::fputs(out.Text().c_str(), stdout);
  return all;
}

}  // namespace cli
