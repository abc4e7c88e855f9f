// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli inspect SOURCE: the title sets and tracks of a DVD-Audio file set, and whether
// its information files, file sizes, sectors and packs agree.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/DiscSource.h"
#include "cli/Interruption.h"
#include "cli/ProgressBar.h"
#include "dvda/read/Verification.h"

namespace cli {
namespace {

constexpr const char* kUsage = "inspect SOURCE   (SOURCE: DIR, IMAGE.iso or --drive N)";

int Run(const GlobalOptions& global, const std::vector<std::string>& arguments) {
  DiscSourceArgument source;
  OptionTable table{
      "inspect",
      kUsage,
      "Lists the title sets and tracks of the DVD-Audio file set in SOURCE (a directory\n"
      "holding AUDIO_TS, a disc image, or the disc in drive N of 'drives'): number,\n"
      "length (mm:ss.ff, ff in 75ths of a second), first and last sector, bytes. Then\n"
      "reads every pack and says whether the information files, file sizes, sectors\n"
      "and packs agree. Exit status 0 only when they do.\n",
      {}};
  AddSourceOptions(table, &source);
  std::vector<std::string> operands;
  if (const auto exit = ParseCommandOptions(table, arguments, &operands)) return *exit;
  if (const std::string error = TakeSource(operands, &source); !error.empty())
    return UsageError(table, error);
  auto set = OpenDiscSource(global, source, "inspect");
  if (!set) return 1;

  for (const dvda::ReadTitleSet& ts : set->TitleSets()) {
    std::printf("Title set %u: %zu tracks, %s, %u packs\n", ts.number, ts.tracks.size(),
                dvda::AudioTime(ts.audio_bytes).c_str(), ts.packCount);
    std::printf("  N\tLength\tFirst sector\tLast sector\tBytes\n");
    for (const dvda::ReadTrack& t : ts.tracks)
      std::printf("  %u\t%s\t%u\t%u\t%llu\n", t.number, dvda::AudioTime(t.bytes).c_str(),
                  t.firstSector, t.lastSector, static_cast<unsigned long long>(t.bytes));
  }
  for (const std::string& problem : set->Problems()) std::printf("Problem: %s\n", problem.c_str());

  std::string packs;
  {
    std::atomic<bool> stop{false};
    Interruption interruption(&stop);
    ProgressBar bar;
    packs = dvda::CheckAllAudio(*set, &stop, [&bar](uint64_t done, uint64_t total) {
      bar.Update(done, total, "reading the packs");
    });
  }
  if (packs == "stopped") {
    std::printf("Stopped before all packs were read\n");
    return 1;
  }
  if (!packs.empty()) std::printf("Problem: %s\n", packs.c_str());
  const bool consistent = set->Problems().empty() && packs.empty();
  std::printf(consistent
                  ? "Consistent: the information files, file sizes, sectors and packs agree\n"
                  : "Not consistent\n");
  return consistent ? 0 : 1;
}

const CommandRegistration registration{
    {"inspect", kUsage, "list a DVD-Audio disc's tracks and check its files and packs", &Run}};

}  // namespace
}  // namespace cli
