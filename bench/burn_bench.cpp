// SPDX-License-Identifier: GPL-3.0-or-later
// A burn onto a DVD image drive against a plain copy of the same WAV bytes, measured in one run.
//
// Writes two groups of WAV files (400 MB of audio by default), then runs pairs of
//   - merivox-cli --dvd-image DISC.iso burn over both groups, in a process of its own, and
//   - a copy of the same WAV files with 2 MiB reads and writes, in a process of its own,
// alternating which runs first, and prints the ratio burn time / copy time (median over the
// pairs) and the peak resident memory of the burn. Exits 1 when a target is missed: the ratio
// at most 1.3 (1.5 from 4000 MB on), the peak at most 16 MiB at any size.
//
//   burn_bench [--megabytes N] [--pairs N] [--dir DIR]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "BenchRun.h"
#include "ToneWav.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDescription =
    "Burns WAV files onto a DVD image drive with merivox-cli burn, in pairs with a plain\n"
    "copy of the same files, and prints the time ratio and the peak memory of the burn.\n"
    "Exits 1 when a target is missed.\n";

constexpr double kRatioTarget = 1.3;
constexpr double kLargeRatioTarget = 1.5;  // from kLargeMegabytes on
constexpr uint64_t kLargeMegabytes = 4000;
constexpr double kPeakTarget_MiB = 16.0;

// The index `merivox-cli drives` gives the DVD image drive of `iso`; -1 when it lists none.
}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--copy") == 0)
    return bench::CopyFiles(argv[2], std::vector<std::string>(argv + 3, argv + argc));

  bench::BenchOptions options{.megabytes = 400, .pairs = 5};
  if (const int exit = bench::ParseBenchOptions(argc, argv, "burn_bench", kDescription, &options);
      exit >= 0)
    return exit;
  const uint64_t megabytes = options.megabytes;
  const int pairs = options.pairs;
  const double ratioTarget = megabytes >= kLargeMegabytes ? kLargeRatioTarget : kRatioTarget;

  const fs::path self = fs::read_symlink("/proc/self/exe");
  const std::string cli = bench::CliBeside("burn_bench");
  if (cli.empty()) return 2;
  const std::string workText = bench::MakeWorkDir(options.dir, "merivox-burn-bench");
  if (workText.empty()) return 2;
  const fs::path work = workText;

  // Two groups of five tracks.
  constexpr int kGroups = 2, kTracks = 5;
  bench::ToneGroups tones;
  std::string failedPath;
  std::printf("writing %d groups of %d tracks, %.1f MB each ...\n", kGroups, kTracks,
              megabytes * 1000000 / (kGroups * kTracks) / 4 * 4 / 1e6);
  std::fflush(stdout);
  if (!bench::WriteToneGroups(work.string(), kGroups, kTracks, megabytes * 1000000, {}, &tones,
                              &failedPath)) {
    std::fprintf(stderr, "burn_bench: cannot write %s\n", failedPath.c_str());
    fs::remove_all(work);
    return 2;
  }
  const auto& groups = tones.groups;
  const auto& allFiles = tones.files;
  const uint64_t totalBytes = tones.totalBytes;

  const std::string iso = (work / "disc.iso").string();
  const int drive = bench::DvdImageDriveIndex(cli, iso);
  if (drive < 0) {
    std::fprintf(stderr, "burn_bench: merivox-cli lists no DVD image drive for %s\n", iso.c_str());
    fs::remove_all(work);
    return 2;
  }
  const std::vector<std::string> burn = bench::BurnArguments(cli, iso, drive, groups);
  std::vector<std::string> copy = {self.string(), "--copy", (work / "copy").string()};
  copy.insert(copy.end(), allFiles.begin(), allFiles.end());

  std::vector<double> ratios;
  double peak_MiB = 0;
  bool failed = false;
  std::printf("%.1f MB of WAV files in %s, %d pairs\n", totalBytes / 1e6, work.c_str(), pairs);
  for (int i = 0; i < pairs && !failed; ++i) {
    bench::RunResult b, c;
    // Alternate the order, so that neither side always runs on a warmer machine.
    for (int side = 0; side < 2; ++side) {
      if ((side == 0) == (i % 2 == 0)) {
        b = bench::Run(burn);
        fs::remove(iso);
      } else {
        fs::create_directories(work / "copy");
        c = bench::Run(copy);
        fs::remove_all(work / "copy");
      }
    }
    if (b.status != 0 || c.status != 0) {
      std::fprintf(stderr, "burn_bench: a run failed (burn %d, copy %d)\n", b.status, c.status);
      failed = true;
      break;
    }
    ratios.push_back(b.seconds / c.seconds);
    peak_MiB = std::max(peak_MiB, b.peak_MiB);
    std::printf(
        "pair %d: burn %.3f s (cpu %.3f), copy %.3f s (cpu %.3f), ratio %.3f, burn peak %.1f MiB\n",
        i + 1, b.seconds, b.cpuSeconds, c.seconds, c.cpuSeconds, ratios.back(), b.peak_MiB);
    std::fflush(stdout);
  }
  fs::remove_all(work);
  if (failed) return 2;

  const double ratio = bench::Median(ratios);
  std::printf("burn/copy ratio (median of %d): %.3f %s (target <= %.2f)\n", pairs, ratio,
              bench::Spread(ratios).c_str(), ratioTarget);
  std::printf("burn peak resident memory: %.1f MiB (target <= %.0f MiB)\n", peak_MiB,
              kPeakTarget_MiB);
  return ratio <= ratioTarget && peak_MiB <= kPeakTarget_MiB ? 0 : 1;
}
