// SPDX-License-Identifier: GPL-3.0-or-later
// Disc-image writing against a plain copy of the same bytes, measured in one run.
//
// Authors a file set of two groups of tone WAVs (512 MB of audio by default), then runs pairs of
// whole processes, alternating which runs first:
//   - `merivox-cli image` of that file set into an image file, and
//   - a copy of the same files with 2 MiB reads and writes (this program with --copy),
// and prints the image's time and CPU time over the copy's: the medians over the pairs and their
// spread (a shared machine makes single pairs stray). Exits 1 when the time's median is above
// 1.1. (A burn onto a DVD image drive writes the same image through the kit: burn_bench times
// that path from the WAV files on.)
//
//   image_bench [--megabytes N] [--pairs N] [--dir DIR]
//
// DIR defaults to the temporary directory; a tmpfs such as /dev/shm keeps the disk's write-back
// out of the figures.

#include <fcntl.h>
#include <unistd.h>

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
    "Writes the disc image of a file set with merivox-cli image, in pairs with a plain copy\n"
    "of the same bytes (whole processes, alternating which runs first), and prints the\n"
    "time and CPU ratios with their spread.\n"
    "Exits 1 when a median is above its target.\n";

constexpr double kRatioTarget = 1.1;

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--copy") == 0)
    return bench::CopyFiles(argv[2], std::vector<std::string>(argv + 3, argv + argc));
  bench::BenchOptions options{.megabytes = 512, .pairs = 15};
  if (const int exit = bench::ParseBenchOptions(argc, argv, "image_bench", kDescription, &options);
      exit >= 0)
    return exit;
  const uint64_t megabytes = options.megabytes;
  const int pairs = options.pairs;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const std::string cli = bench::CliBeside("image_bench");
  if (cli.empty()) return 2;
  const fs::path base = options.dir.empty() ? fs::temp_directory_path() : fs::path(options.dir);
  const fs::path dir = base / ("merivox-image-bench-" + std::to_string(::getpid()));
  // Two groups of tone WAVs, authored once into the set that every pair images.
  const std::string wavDir = bench::MakeWorkDir(options.dir, "merivox-image-bench-wavs");
  if (wavDir.empty()) return 2;
  bench::ToneGroups tones;
  std::string failedPath;
  if (!bench::WriteToneGroups(wavDir, 2, 2, megabytes * 1000000, {}, &tones, &failedPath)) {
    std::fprintf(stderr, "image_bench: cannot write %s\n", failedPath.c_str());
    fs::remove_all(wavDir);
    return 2;
  }
  std::vector<std::string> author = {cli, "author", "--output", dir.string()};
  for (const auto& group : tones.groups) {
    author.push_back("--group");
    author.insert(author.end(), group.begin(), group.end());
  }
  const int authored = bench::Run(author).status;
  fs::remove_all(wavDir);
  if (authored != 0) {
    std::fprintf(stderr, "image_bench: merivox-cli author failed (%d)\n", authored);
    fs::remove_all(dir);
    return 2;
  }
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir / "AUDIO_TS"))
    files.push_back(entry.path().string());
  const std::string iso = (dir / "image.iso").string();
  const std::vector<std::string> image = {cli, "image", dir.string(), iso};
  std::vector<std::string> copy = {self.string(), "--copy", (dir / "copy").string()};
  copy.insert(copy.end(), files.begin(), files.end());

  std::vector<double> ratios, cpuRatios;
  for (int p = 0; p < pairs; ++p) {
    bench::RunResult im, c;
    // Alternate the order, so that neither side always runs on a warmer machine.
    for (int side = 0; side < 2; ++side) {
      if ((side == 0) == (p % 2 == 0)) {
        im = bench::Run(image);
        fs::remove(iso);
      } else {
        fs::create_directories(dir / "copy");
        c = bench::Run(copy);
        fs::remove_all(dir / "copy");
      }
    }
    if (im.status != 0 || c.status != 0) {
      std::fprintf(stderr, "image_bench: a run failed (image %d, copy %d)\n", im.status, c.status);
      fs::remove_all(dir);
      return 2;
    }
    ratios.push_back(im.seconds / c.seconds);
    cpuRatios.push_back(im.cpu_seconds / c.cpu_seconds);
    std::printf("pair %d: image %.3f s (cpu %.3f), copy %.3f s (cpu %.3f)\n", p + 1, im.seconds,
                im.cpu_seconds, c.seconds, c.cpu_seconds);
    std::fflush(stdout);
  }
  fs::remove_all(dir);
  const double ratio = bench::Median(ratios), cpuRatio = bench::Median(cpuRatios);
  std::printf("%llu MB, median of %d pairs: image / copy = %.3f %s (target <= %.2f), cpu %.3f %s\n",
              static_cast<unsigned long long>(megabytes), pairs, ratio,
              bench::Spread(ratios).c_str(), kRatioTarget, cpuRatio,
              bench::Spread(cpuRatios).c_str());
  return ratio <= kRatioTarget ? 0 : 1;
}
