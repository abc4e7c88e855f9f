// SPDX-License-Identifier: GPL-3.0-or-later
// Authoring speed and memory against a plain copy of the same bytes, measured in one run.
//
// For CD audio (44.1 kHz 16-bit) and then for 24-bit 96 kHz audio, writes three groups of WAV
// files (at least 400 MB of audio each by default), then runs pairs of
//   - merivox-cli author over all three groups, in a process of its own, and
//   - a copy of the same WAV files with 2 MiB reads and writes, in a process of its own,
// alternating which runs first after one pair that is not counted, and prints the ratio
// authoring time / copy time (median over the pairs, with its spread, beside the same of CPU
// time and the ratio of the least CPU time each took) and the peak resident memory of the
// authoring process. Exits 1 when a target is missed, in either format:
//   ratio at most 1.25, peak resident memory at most 12 MiB.
//
//   authoring_bench [--megabytes N] [--pairs N] [--dir DIR]

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchRun.h"
#include "ToneWav.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDescription =
    "Authors three groups of WAV files with merivox-cli author, in pairs with a plain copy\n"
    "of the same files, and prints the time ratio and the peak memory of the authoring.\n"
    "Exits 1 when a target is missed.\n";

constexpr double kRatioTarget = 1.25;
constexpr double kPeakTarget_MiB = 12.0;
}  // namespace

namespace {

// One format's pairs; 0 when the targets are met, 1 when not, 2 when a run failed.
int RunFormat(const std::string& cli, const fs::path& self, const std::string& dir,
              bench::ToneFormat format, uint64_t megabytes, int pairs) {
  std::printf("-- %u-bit %.1f kHz stereo --\n", format.bitsPerSample, format.sampleRate / 1000.0);
  const std::string workText = bench::MakeWorkDir(dir, "merivox-bench");
  if (workText.empty()) return 2;
  const fs::path work = workText;

  // Three groups of four tracks.
  constexpr int kGroups = 3, kTracks = 4;
  bench::ToneGroups tones;
  std::string failedPath;
  std::printf("writing %d groups of %d tracks, %.1f MB each ...\n", kGroups, kTracks,
              megabytes * 1000000 / (kGroups * kTracks) / 1e6);
  std::fflush(stdout);
  if (!bench::WriteToneGroups(work.string(), kGroups, kTracks, megabytes * 1000000, format, &tones,
                              &failedPath)) {
    std::fprintf(stderr, "authoring_bench: cannot write %s\n", failedPath.c_str());
    return 2;
  }
  const auto& groups = tones.groups;
  const auto& allFiles = tones.files;
  const uint64_t total_bytes = tones.total_bytes;

  const fs::path output = work / "DVD-A";
  bench::TimedCommand author{.label = "the authoring",
                             .argv = {cli, "author", "--output", output.string()},
                             .before = [&] { fs::create_directories(output); },
                             .after = [&] { fs::remove_all(output); }};
  for (const auto& group : groups) {
    author.argv.push_back("--group");
    author.argv.insert(author.argv.end(), group.begin(), group.end());
  }
  bench::TimedCommand copy{.label = "the copy",
                           .argv = {self.string(), "--copy", (work / "copy").string()},
                           .before = [&] { fs::create_directories(work / "copy"); },
                           .after = [&] { fs::remove_all(work / "copy"); }};
  copy.argv.insert(copy.argv.end(), allFiles.begin(), allFiles.end());

  bench::RoundRatios figures;
  double copyPeak_MiB = 0;
  std::printf("%.1f MB of WAV files, %d pairs after one not counted\n", total_bytes / 1e6, pairs);
  std::fflush(stdout);
  const bool ran = bench::RunRounds(
      "authoring_bench", {author, copy}, pairs,
      [&](int round, const std::vector<bench::RunResult>& r) {
        const bench::RunResult &a = r[0], &c = r[1];
        figures.Add(a, c.seconds, c.cpu_seconds);
        copyPeak_MiB = std::max(copyPeak_MiB, c.peak_MiB);
        std::printf(
            "pair %d: author %.3f s (cpu %.3f), copy %.3f s (cpu %.3f), ratio %.3f (cpu %.3f), "
            "author peak %.1f MiB\n",
            round + 1, a.seconds, a.cpu_seconds, c.seconds, c.cpu_seconds, figures.ratios.back(),
            figures.cpuRatios.back(), a.peak_MiB);
        std::fflush(stdout);
      });
  fs::remove_all(work);
  if (!ran) return 2;

  const double ratio = figures.Ratio(), peak_MiB = figures.peak_MiB;
  figures.Print("authoring", "copy", kRatioTarget, 0);
  std::printf("authoring peak resident memory: %.1f MiB (target <= %.0f MiB; copy: %.1f MiB)\n",
              peak_MiB, kPeakTarget_MiB, copyPeak_MiB);
  return ratio <= kRatioTarget && peak_MiB <= kPeakTarget_MiB ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--copy") == 0 && argc >= 3)
    return bench::CopyFiles(argv[2], std::vector<std::string>(argv + 3, argv + argc));

  bench::BenchOptions options{.megabytes = 420, .pairs = 5};
  if (const int exit =
          bench::ParseBenchOptions(argc, argv, "authoring_bench", kDescription, &options);
      exit >= 0)
    return exit;

  const fs::path self = fs::read_symlink("/proc/self/exe");
  const std::string cli = bench::CliBeside("authoring_bench");
  if (cli.empty()) return 2;
  // What the program takes before it authors anything (its libraries), for reading the peaks.
  const bench::RunResult idle = bench::Run({cli, "author", "--help"});
  std::printf("merivox-cli author --help alone: peak resident memory %.1f MiB, %.3f s\n",
              idle.peak_MiB, idle.seconds);
  int result = 0;
  for (const bench::ToneFormat format :
       {bench::ToneFormat{44100, 16}, bench::ToneFormat{96000, 24}}) {
    const int r = RunFormat(cli, self, options.dir, format, options.megabytes, options.pairs);
    if (r == 2) return 2;
    result = std::max(result, r);
  }
  return result;
}
