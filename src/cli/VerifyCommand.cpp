// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli verify SOURCE --group A.wav ... [--group ...]: compares the audio of a DVD-Audio
// disc with the WAV files it was made from, track by track.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/DiscSource.h"
#include "cli/Interruption.h"
#include "cli/ProgressBar.h"
#include "cli/TrackInputs.h"
#include "cli/VerifyReport.h"

namespace cli {
namespace {

constexpr const char* kUsage = "verify SOURCE [--json] --group A.wav ... [--group ...]";

int Run(const GlobalOptions& global, const std::vector<std::string>& arguments) {
  DiscSourceArgument source;
  std::vector<std::vector<std::string>> groups;
  bool json = false;
  OptionTable table{"verify",
                    kUsage,
                    "Compares the audio of the DVD-Audio file set in SOURCE (a directory holding\n"
                    "AUDIO_TS, a disc image, or --drive N) with the audio files, group by group\n"
                    "and track by track, as they were given to 'author' or 'burn'. Prints\n"
                    "'identical' per track or where it first differs (byte offset and time).\n"
                    "Exit status 0 only when every track is identical.\n",
                    {GroupOption(&groups, "the audio files (or CUE sheets) of the next group"),
                     JsonOption(&json)}};
  AddSourceOptions(table, &source);
  std::vector<std::string> operands;
  if (const auto exit = ParseCommandOptions(table, arguments, &operands)) return *exit;
  std::string error = TakeSource(operands, &source);
  if (error.empty() && groups.empty()) error = "no --group given";
  if (!error.empty()) return UsageError(table, error);
  // The files are checked as author and burn check them, before the disc is read.
  std::vector<std::vector<compilation::TrackFile>> tracks;
  if (!ReadTrackGroups("verify", groups, &tracks)) return 1;
  std::vector<std::vector<dvda::TrackSource>> sources;
  for (const auto& group : tracks) {
    sources.emplace_back();
    for (const compilation::TrackFile& track : group)
      sources.back().push_back({track.path, track.range});
  }
  auto set = OpenDiscSource(global, source, "verify");
  if (!set) return 1;
  dvda::Verification result;
  {
    std::atomic<bool> stop{false};
    Interruption interruption(&stop);
    ProgressBar bar;
    result = dvda::VerifyAgainstWavs(*set, sources, &stop, [&bar](uint64_t done, uint64_t total) {
      bar.Update(done, total, "verifying");
    });
  }
  if (json) return PrintVerificationJson(result) ? 0 : 1;
  return PrintVerification(result, "verify") ? 0 : 1;
}

const CommandRegistration registration{
    {"verify", kUsage, "compare a DVD-Audio disc's audio with the files it was made from", &Run}};

}  // namespace
}  // namespace cli
