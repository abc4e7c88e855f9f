// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of the DVD-Video zone, measured in one run: a burn onto a DVD image drive without the
// zone, with an AC-3 zone and with an LPCM zone.
//
// Writes two groups of 44.1 kHz WAV files (100 MB of audio by default), then runs rounds of
//   merivox-cli --dvd-image DISC.iso burn ... [--video-zone ac3|lpcm]
// each in a process of its own, rotating which runs first, and prints the time ratios
// ac3/none and lpcm/none (medians over the rounds), each burn's peak resident memory, and the
// shares of an AC-3 and an LPCM burn that the zone's encoding and dvdauthor take (from the
// burn's own log line, which times them apart). The same at a quarter of the size shows whether
// memory stays constant. Exits 1 when the peak memory of a burn with a zone grows by more than 4
// MiB from the quarter to the whole size.
//
//   video_zone_bench [--megabytes N] [--pairs N] [--dir DIR]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchRun.h"
#include "ToneWav.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDescription =
    "Burns WAV files onto a DVD image drive without a DVD-Video zone, with an AC-3 zone and\n"
    "with an LPCM zone, and prints the time ratios, the encoding's share and the peak memory.\n"
    "Exits 1 when the memory of a burn with a zone grows with the size.\n";

constexpr double kPeakGrowthTarget_MiB = 4.0;
const char* const kZones[] = {"none", "ac3", "lpcm"};

// One more burn with `zone`, its log read: the shares of its time that the zone's encoding and
// dvdauthor took, from the burn's own "DVD-Video zone made" line and the run's wall time.
bool ZoneShares(const std::vector<std::string>& burn, double* encoding, double* structure) {
  std::string command;
  for (const auto& a : burn) command += "'" + a + "' ";
  const auto start = std::chrono::steady_clock::now();
  FILE* pipe = ::popen((command + "2>&1").c_str(), "r");
  if (pipe == nullptr) return false;
  char line[1024];
  double e = -1, d = -1;
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    const char* made = std::strstr(line, "DVD-Video zone made: ");
    const char* at = made != nullptr ? std::strstr(made, "(encoding ") : nullptr;
    if (at != nullptr) std::sscanf(at, "(encoding %lf s, dvdauthor %lf s)", &e, &d);
  }
  const bool ok = ::pclose(pipe) == 0 && e >= 0;
  const double total =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *encoding = e / total;
  *structure = d / total;
  return ok;
}

struct SizeResult {
  double ratio[3] = {1, 0, 0};  // against the burn without a zone
  double seconds[3] = {0, 0, 0};
  double peak_MiB[3] = {0, 0, 0};
  double encoding[3] = {0, 0, 0};  // shares of the burn's time
  double structure[3] = {0, 0, 0};
  std::string ratioSpread[3];
  bool ok = false;
};

SizeResult Measure(const std::string& cli, const fs::path& work, uint64_t megabytes, int rounds) {
  SizeResult result;
  constexpr int kGroups = 2, kTracks = 4;
  bench::ToneGroups tones;
  std::string failedPath;
  if (!bench::WriteToneGroups(work.string(), kGroups, kTracks, megabytes * 1000000, {}, &tones,
                              &failedPath))
    return result;
  const auto& groups = tones.groups;
  const std::string iso = (work / "disc.iso").string();
  const int drive = bench::DvdImageDriveIndex(cli, iso);
  if (drive < 0) return result;
  std::vector<double> ratios[3];
  std::vector<double> seconds[3];
  for (int round = 0; round < rounds; ++round) {
    double taken[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      const int z = (k + round) % 3;  // each kind first in turn
      const bench::RunResult r =
          bench::Run(bench::BurnArguments(cli, iso, drive, groups, {"--video-zone", kZones[z]}));
      fs::remove(iso);
      if (r.status != 0) {
        std::fprintf(stderr, "video_zone_bench: the burn with zone %s failed (%d)\n", kZones[z],
                     r.status);
        return result;
      }
      taken[z] = r.seconds;
      result.peak_MiB[z] = std::max(result.peak_MiB[z], r.peak_MiB);
    }
    for (int z = 0; z < 3; ++z) {
      ratios[z].push_back(taken[z] / taken[0]);
      seconds[z].push_back(taken[z]);
    }
    std::printf("  round %d: none %.2f s, ac3 %.2f s, lpcm %.2f s\n", round + 1, taken[0], taken[1],
                taken[2]);
    std::fflush(stdout);
  }
  for (int z = 0; z < 3; ++z) {
    result.ratio[z] = bench::Median(ratios[z]);
    result.ratioSpread[z] = bench::Spread(ratios[z]);
    result.seconds[z] = bench::Median(seconds[z]);
  }
  for (int z = 1; z < 3; ++z) {
    const bool shared =
        ZoneShares(bench::BurnArguments(cli, iso, drive, groups, {"--video-zone", kZones[z]}),
                   &result.encoding[z], &result.structure[z]);
    fs::remove(iso);
    if (!shared) return result;
  }
  for (const auto& group : groups)
    for (const auto& path : group) fs::remove(path);
  result.ok = true;
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  bench::BenchOptions options{.megabytes = 100, .pairs = 3};
  if (const int exit =
          bench::ParseBenchOptions(argc, argv, "video_zone_bench", kDescription, &options);
      exit >= 0)
    return exit;
  const uint64_t megabytes = options.megabytes;
  const int pairs = options.pairs;
  const std::string cli = bench::CliBeside("video_zone_bench");
  if (cli.empty()) return 2;
  const std::string workText = bench::MakeWorkDir(options.dir, "merivox-video-zone-bench");
  if (workText.empty()) return 2;
  const fs::path work = workText;

  SizeResult results[2];
  const uint64_t sizes[2] = {std::max<uint64_t>(megabytes / 4, 1), megabytes};
  for (int s = 0; s < 2; ++s) {
    std::printf("%llu MB of 44.1 kHz WAV files, %d rounds:\n",
                static_cast<unsigned long long>(sizes[s]), pairs);
    results[s] = Measure(cli, work, sizes[s], pairs);
    if (!results[s].ok) {
      fs::remove_all(work);
      return 2;
    }
    const SizeResult& r = results[s];
    for (int z = 1; z < 3; ++z) {
      std::printf(
          "  %s/none time ratio (median): %.2f %s; of a burn with it: encoding %.0f %%, dvdauthor "
          "%.0f %%\n",
          kZones[z], r.ratio[z], r.ratioSpread[z].c_str(), 100 * r.encoding[z],
          100 * r.structure[z]);
    }
    std::printf("  peak resident memory: none %.1f MiB, ac3 %.1f MiB, lpcm %.1f MiB\n",
                r.peak_MiB[0], r.peak_MiB[1], r.peak_MiB[2]);
  }
  fs::remove_all(work);
  bool constant = true;
  for (int z = 1; z < 3; ++z) {
    const double growth = results[1].peak_MiB[z] - results[0].peak_MiB[z];
    std::printf("%s: peak memory from %llu MB to %llu MB: %+.1f MiB (target <= %.0f MiB)\n",
                kZones[z], static_cast<unsigned long long>(sizes[0]),
                static_cast<unsigned long long>(sizes[1]), growth, kPeakGrowthTarget_MiB);
    constant = constant && growth <= kPeakGrowthTarget_MiB;
  }
  return constant ? 0 : 1;
}
