// SPDX-License-Identifier: GPL-3.0-or-later
// A burn onto a DVD image drive against a plain copy of the same WAV bytes, measured in one run.
//
// For CD audio (44.1 kHz 16-bit) and then for 24-bit 96 kHz audio, writes two groups of WAV files
// (400 MB of audio by default), then runs rounds of
//   - merivox-cli --dvd-image DISC.iso burn over both groups, in a process of its own, and
//   - a copy of the same WAV files with 2 MiB reads and writes (what cat does), in a process of
//     its own,
// alternating which runs first after one round that is not counted, and prints the ratios burn /
// copy of time and of CPU time (user + system; medians over the pairs, with their spread) and the
// peak resident memory of the burn. Exits 1 when a target is missed, in either format: the time
// ratio at most 1.3 (1.5 from 4000 MB on), the CPU ratio at most 1.2, the peak at most 16 MiB at
// any size.
//
//   burn_bench [--megabytes N] [--pairs N] [--dir DIR]

#include <algorithm>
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
    "Burns WAV files (CD audio, then 24-bit 96 kHz) onto a DVD image drive with merivox-cli\n"
    "burn, in pairs with a plain copy of the same files, and prints the time and CPU ratios\n"
    "and the peak memory of the burn. Exits 1 when a target is missed.\n";

constexpr double kRatioTarget = 1.3;
constexpr double kLargeRatioTarget = 1.5;  // from kLarge_megabytes on
constexpr uint64_t kLarge_megabytes = 4000;
constexpr double kCpuRatioTarget = 1.2;
constexpr double kPeakTarget_MiB = 16.0;

// One format's pairs; 0 when the targets are met, 1 when not, 2 when a run failed.
int RunFormat(const std::string& cli, const fs::path& self, const bench::BenchOptions& options,
              bench::ToneFormat format) {
  std::printf("-- %u-bit %.1f kHz stereo --\n", format.bitsPerSample, format.sampleRate / 1000.0);
  const std::string workText = bench::MakeWorkDir(options.dir, "merivox-burn-bench");
  if (workText.empty()) return 2;
  const fs::path work = workText;

  // Two groups of five tracks.
  constexpr int kGroups = 2, kTracks = 5;
  bench::ToneGroups tones;
  std::string failedPath;
  std::printf("writing %d groups of %d tracks, %.1f MB each ...\n", kGroups, kTracks,
              options.megabytes * 1000000 / (kGroups * kTracks) / 1e6);
  std::fflush(stdout);
  if (!bench::WriteToneGroups(work.string(), kGroups, kTracks, options.megabytes * 1000000, format,
                              &tones, &failedPath)) {
    std::fprintf(stderr, "burn_bench: cannot write %s\n", failedPath.c_str());
    fs::remove_all(work);
    return 2;
  }

  const std::string iso = (work / "disc.iso").string();
  const int drive = bench::DvdImageDriveIndex(cli, iso);
  if (drive < 0) {
    std::fprintf(stderr, "burn_bench: merivox-cli lists no DVD image drive for %s\n", iso.c_str());
    fs::remove_all(work);
    return 2;
  }
  const bench::TimedCommand burn{.label = "the burn",
                                 .argv = bench::BurnArguments(cli, iso, drive, tones.groups),
                                 .after = [&] { fs::remove(iso); }};
  bench::TimedCommand copy{.label = "the copy",
                           .argv = {self.string(), "--copy", (work / "copy").string()},
                           .before = [&] { fs::create_directories(work / "copy"); },
                           .after = [&] { fs::remove_all(work / "copy"); }};
  copy.argv.insert(copy.argv.end(), tones.files.begin(), tones.files.end());

  bench::RoundRatios figures;
  std::printf("%.1f MB of WAV files in %s, %d pairs after one not counted\n",
              tones.total_bytes / 1e6, work.c_str(), options.pairs);
  std::fflush(stdout);
  const bool ran = bench::RunRounds(
      "burn_bench", {burn, copy}, options.pairs,
      [&](int round, const std::vector<bench::RunResult>& r) {
        const bench::RunResult &b = r[0], &c = r[1];
        figures.Add(b, c.seconds, c.cpu_seconds);
        std::printf(
            "pair %d: burn %.3f s (cpu %.3f), copy %.3f s (cpu %.3f), ratio %.3f (cpu %.3f), "
            "burn peak %.1f MiB\n",
            round + 1, b.seconds, b.cpu_seconds, c.seconds, c.cpu_seconds, figures.ratios.back(),
            figures.cpuRatios.back(), b.peak_MiB);
        std::fflush(stdout);
      });
  fs::remove_all(work);
  if (!ran) return 2;

  const double ratioTarget =
      options.megabytes >= kLarge_megabytes ? kLargeRatioTarget : kRatioTarget;
  const double ratio = figures.Ratio(), cpuRatio = figures.CpuRatio(), peak_MiB = figures.peak_MiB;
  figures.Print("burn", "copy", ratioTarget, kCpuRatioTarget);
  std::printf("burn peak resident memory: %.1f MiB (target <= %.0f MiB)\n", peak_MiB,
              kPeakTarget_MiB);
  return ratio <= ratioTarget && cpuRatio <= kCpuRatioTarget && peak_MiB <= kPeakTarget_MiB ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--copy") == 0)
    return bench::CopyFiles(argv[2], std::vector<std::string>(argv + 3, argv + argc));

  bench::BenchOptions options{.megabytes = 400, .pairs = 5};
  if (const int exit = bench::ParseBenchOptions(argc, argv, "burn_bench", kDescription, &options);
      exit >= 0)
    return exit;

  const fs::path self = fs::read_symlink("/proc/self/exe");
  const std::string cli = bench::CliBeside("burn_bench");
  if (cli.empty()) return 2;
  // What every run pays before it burns anything (loading the program and its libraries), for
  // reading the ratios at small sizes.
  const bench::RunResult idle = bench::Run({cli, "--version"});
  std::printf("merivox-cli --version alone: %.3f s (cpu %.3f), peak resident memory %.1f MiB\n",
              idle.seconds, idle.cpu_seconds, idle.peak_MiB);
  int result = 0;
  for (const bench::ToneFormat format :
       {bench::ToneFormat{44100, 16}, bench::ToneFormat{96000, 24}}) {
    const int r = RunFormat(cli, self, options, format);
    if (r == 2) return 2;
    result = std::max(result, r);
  }
  return result;
}
