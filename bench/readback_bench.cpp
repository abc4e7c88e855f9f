// SPDX-License-Identifier: GPL-3.0-or-later
// Reading discs back against a plain copy of the same bytes, measured in one run.
//
// Writes three groups of WAV files, authors them and images the file set into disc.iso, then
// runs rounds of
//   - merivox-cli inspect disc.iso (reads every pack and checks it, turning its audio back
//     into WAV byte order),
//   - merivox-cli verify disc.iso (the same, and reads the WAV files to compare),
//   - merivox-cli extract disc.iso (the same, and writes the WAV files), and
//   - a copy of disc.iso with 2 MiB reads and writes,
// each in a process of its own, and prints the median ratio of each command's time to the
// copy's, and the peak resident memory of the commands on the whole disc and on a disc of a
// quarter of its size: constant memory means the two peaks are the same. Exits 1 when a target
// is missed: reading (inspect and verify) at most as slow as the copy (ratio <= 1.0), peak at
// most 12 MiB, growth at most 1 MiB. Extract both reads and writes what the copy does, so its
// ratio is shown beside them without a target.
//
//   readback_bench [--megabytes N] [--pairs N] [--dir DIR]
//
// DIR defaults to the temporary directory; a tmpfs such as /dev/shm keeps the disk's write-back
// out of the figures.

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
    "Reads discs back (extract, verify) in pairs with a plain copy of the same bytes, and\n"
    "prints the time ratios. Exits 1 when a target is missed.\n";

constexpr double kReadRatioTarget = 1.0;
constexpr double kPeakTarget_MiB = 12.0;
constexpr double kGrowthTarget_MiB = 1.0;
struct Disc {
  std::string iso;
  std::vector<std::vector<std::string>> groups;
};

// Three groups of four tracks of `megabytes` in all, authored and imaged into dir/disc.iso.
bool MakeDisc(const std::string& cli, const fs::path& dir, uint64_t megabytes, Disc* disc) {
  constexpr int kGroups = 3, kTracks = 4;
  bench::ToneGroups tones;
  std::string failedPath;
  if (!bench::WriteToneGroups(dir.string(), kGroups, kTracks, megabytes * 1000000, {}, &tones,
                              &failedPath))
    return false;
  disc->groups = tones.groups;
  std::vector<std::string> author = {cli, "author", "--output", (dir / "set").string()};
  for (const auto& group : tones.groups) {
    author.push_back("--group");
    author.insert(author.end(), group.begin(), group.end());
  }
  disc->iso = (dir / "disc.iso").string();
  if (bench::Run(author).status != 0) return false;
  if (bench::Run({cli, "image", (dir / "set").string(), disc->iso}).status != 0) return false;
  fs::remove_all(dir / "set");
  return true;
}

std::vector<std::string> VerifyCommand(const std::string& cli, const Disc& disc) {
  std::vector<std::string> verify = {cli, "verify", disc.iso};
  for (const auto& group : disc.groups) {
    verify.push_back("--group");
    verify.insert(verify.end(), group.begin(), group.end());
  }
  return verify;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--copy") == 0)
    return bench::CopyFiles(argv[2], std::vector<std::string>(argv + 3, argv + argc));

  bench::BenchOptions options{.megabytes = 420, .pairs = 5};
  if (const int exit =
          bench::ParseBenchOptions(argc, argv, "readback_bench", kDescription, &options);
      exit >= 0)
    return exit;
  const uint64_t megabytes = options.megabytes;
  const int pairs = options.pairs;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const std::string cli = bench::CliBeside("readback_bench");
  if (cli.empty()) return 2;
  const std::string workText = bench::MakeWorkDir(options.dir, "merivox-bench");
  if (workText.empty()) return 2;
  const fs::path work = workText;

  std::printf("writing, authoring and imaging %llu MB and %llu MB of WAV files ...\n",
              static_cast<unsigned long long>(megabytes),
              static_cast<unsigned long long>(megabytes / 4));
  std::fflush(stdout);
  Disc disc, quarter;
  if (!MakeDisc(cli, work / "whole", megabytes, &disc) ||
      !MakeDisc(cli, work / "quarter", megabytes / 4, &quarter)) {
    std::fprintf(stderr, "readback_bench: cannot make the discs in %s\n", work.c_str());
    fs::remove_all(work);
    return 2;
  }
  const uint64_t iso_bytes = fs::file_size(disc.iso);

  const std::vector<std::string> inspect = {cli, "inspect", disc.iso};
  const std::vector<std::string> extract = {cli, "extract", disc.iso, "--output",
                                            (work / "out").string()};
  const std::vector<std::string> verify = VerifyCommand(cli, disc);
  const std::vector<std::string> copy = {self.string(), "--copy", (work / "copy").string(),
                                         disc.iso};
  std::vector<double> inspectRatios, extractRatios, verifyRatios;
  double peak_MiB = 0;
  bool failed = false;
  std::printf("disc image of %.1f MB, %d pairs\n", iso_bytes / 1e6, pairs);
  for (int i = 0; i < pairs && !failed; ++i) {
    bench::RunResult r, e, v, c;
    // Alternate the order, so that neither side always runs on a warmer machine.
    for (int side = 0; side < 2; ++side) {
      if ((side == 0) == (i % 2 == 0)) {
        r = bench::Run(inspect);
        v = bench::Run(verify);
        e = bench::Run(extract);
        fs::remove_all(work / "out");
      } else {
        fs::create_directories(work / "copy");
        c = bench::Run(copy);
        fs::remove_all(work / "copy");
      }
    }
    if (r.status != 0 || e.status != 0 || v.status != 0 || c.status != 0) {
      std::fprintf(stderr,
                   "readback_bench: a run failed (inspect %d, verify %d, extract %d, copy %d)\n",
                   r.status, v.status, e.status, c.status);
      failed = true;
      break;
    }
    inspectRatios.push_back(r.seconds / c.seconds);
    verifyRatios.push_back(v.seconds / c.seconds);
    extractRatios.push_back(e.seconds / c.seconds);
    peak_MiB = std::max({peak_MiB, r.peak_MiB, v.peak_MiB, e.peak_MiB});
    std::printf(
        "round %d: inspect %.3f s, verify %.3f s, extract %.3f s, copy %.3f s; ratios %.3f, %.3f, "
        "%.3f; "
        "peak %.1f MiB\n",
        i + 1, r.seconds, v.seconds, e.seconds, c.seconds, inspectRatios.back(),
        verifyRatios.back(), extractRatios.back(), std::max({r.peak_MiB, v.peak_MiB, e.peak_MiB}));
    std::fflush(stdout);
  }
  // The same commands on a quarter of the audio: the peaks must not follow the size.
  const bench::RunResult smallInspect = bench::Run({cli, "inspect", quarter.iso});
  const bench::RunResult smallExtract =
      bench::Run({cli, "extract", quarter.iso, "--output", (work / "out4").string()});
  const bench::RunResult smallVerify = bench::Run(VerifyCommand(cli, quarter));
  fs::remove_all(work);
  if (failed || smallInspect.status != 0 || smallExtract.status != 0 || smallVerify.status != 0)
    return 2;

  const double inspectRatio = bench::Median(inspectRatios),
               verifyRatio = bench::Median(verifyRatios);
  const double smallPeak_MiB =
      std::max({smallInspect.peak_MiB, smallExtract.peak_MiB, smallVerify.peak_MiB});
  const double growth_MiB = peak_MiB - smallPeak_MiB;
  std::printf(
      "inspect/copy ratio (median of %d): %.3f %s, verify/copy: %.3f %s (targets <= %.2f); "
      "extract/copy: %.3f %s\n",
      pairs, inspectRatio, bench::Spread(inspectRatios).c_str(), verifyRatio,
      bench::Spread(verifyRatios).c_str(), kReadRatioTarget, bench::Median(extractRatios),
      bench::Spread(extractRatios).c_str());
  std::printf(
      "peak resident memory: %.1f MiB (target <= %.0f MiB); on a quarter of the disc %.1f MiB "
      "(growth "
      "%.1f MiB, target <= %.0f MiB)\n",
      peak_MiB, kPeakTarget_MiB, smallPeak_MiB, growth_MiB, kGrowthTarget_MiB);
  const bool met = inspectRatio <= kReadRatioTarget && verifyRatio <= kReadRatioTarget &&
                   peak_MiB <= kPeakTarget_MiB && growth_MiB <= kGrowthTarget_MiB;
  return met ? 0 : 1;
}
