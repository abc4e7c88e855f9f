// SPDX-License-Identifier: GPL-3.0-or-later
// The peak resident memory of every command that moves a disc's audio, at two disc sizes and in
// two formats, measured in one run.
//
// For 44.1 kHz 16-bit and for 96 kHz 24-bit stereo, and for a disc of a fifth of N MB and one of
// N MB (three groups of four tone tracks; 2000 MB by default), runs each of these in a process
// of its own:
//   - merivox-cli author (the WAV files into a file set),
//   - merivox-cli image (the file set into disc.iso),
//   - merivox-cli verify (disc.iso against the WAV files),
//   - merivox-cli extract (disc.iso into WAV files),
//   - merivox-cli burn (the WAV files onto a DVD image drive), and
//   - merivox-cli burn from FLAC files (flac's encoding of the same WAV files),
// and prints each command's peak at both sizes beside merivox-cli --version's (what the
// program holds before it does anything). Exits 1 when a target is missed: a peak above 12 MiB
// for author, verify and extract (authoring_bench's and readback_bench's target) or above 16 MiB
// for the others (burn_bench's and flac_burn_bench's), or one that is more than 1 MiB larger on
// the large disc than on the small one (memory that grows with the disc).
//
//   memory_bench [--megabytes N] [--pairs N] [--dir DIR]
//
// --pairs N runs each command N times and keeps its largest peak. The large disc needs about
// three times N MB in DIR (the temporary directory by default) at once.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchRun.h"
#include "ToneWav.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDescription =
    "Runs author, image, verify, extract, burn and a burn from FLAC files with merivox-cli on\n"
    "discs of two sizes in 16-bit 44.1 kHz and 24-bit 96 kHz audio, and prints the peak\n"
    "memory of each. Exits 1 when a target is missed.\n";

constexpr double kGrowthTarget_MiB = 1.0;
constexpr int kGroups = 3, kTracks = 4;

const char* const kCommands[] = {"author", "image", "verify", "extract", "burn", "FLAC burn"};
constexpr size_t kCommandCount = std::size(kCommands);
constexpr double kPeakTargets_MiB[kCommandCount] = {12, 16, 12, 12, 16, 16};

struct Tools {
  std::string cli, flac;
  int runs = 1;
};

// The largest peak of `runs` runs of `argv`; negative when one fails.
double PeakOf(const std::vector<std::string>& argv, int runs) {
  double peak_MiB = 0;
  for (int i = 0; i < runs; ++i) {
    const bench::RunResult r = bench::Run(argv);
    if (r.status != 0) return -1;
    peak_MiB = std::max(peak_MiB, r.peak_MiB);
  }
  return peak_MiB;
}

std::vector<std::string> WithGroups(std::vector<std::string> argv,
                                    const std::vector<std::vector<std::string>>& groups) {
  for (const auto& group : groups) {
    argv.push_back("--group");
    argv.insert(argv.end(), group.begin(), group.end());
  }
  return argv;
}

// Every command on one disc of `megabytes` in `format`, into `peaks` (kCommands' order). False
// after saying which step failed.
bool MeasureDisc(const Tools& tools, const fs::path& work, bench::ToneFormat format,
                 uint64_t megabytes, double* peaks) {
  bench::ToneGroups tones;
  std::string failedPath;
  if (!bench::WriteToneGroups(work.string(), kGroups, kTracks, megabytes * 1000000, format, &tones,
                              &failedPath)) {
    std::fprintf(stderr, "memory_bench: cannot write %s\n", failedPath.c_str());
    return false;
  }
  const std::string cli = tools.cli, set = (work / "set").string();
  const std::string iso = (work / "disc.iso").string(), out = (work / "out").string();
  const int drive = bench::DvdImageDriveIndex(cli, iso);
  std::vector<std::vector<std::string>> flacGroups;
  for (const auto& wavs : tones.groups) {
    flacGroups.emplace_back();
    for (const std::string& wav : wavs)
      flacGroups.back().push_back(fs::path(wav).replace_extension(".flac").string());
  }

  const struct {
    std::vector<std::string> argv;
    std::vector<std::string> removeAfter;
  } steps[kCommandCount] = {
      {WithGroups({cli, "author", "--output", set}, tones.groups), {}},
      {{cli, "image", set, iso}, {set}},
      {WithGroups({cli, "verify", iso}, tones.groups), {}},
      {{cli, "extract", iso, "--output", out}, {out, iso}},
      {bench::BurnArguments(cli, iso, drive, tones.groups), {iso}},
      {bench::BurnArguments(cli, iso, drive, flacGroups), {iso}},
  };
  for (size_t c = 0; c < kCommandCount; ++c) {
    if (c + 1 == kCommandCount) {
      // The FLAC files, made from the WAV files once nothing else needs them.
      for (size_t g = 0; g < tones.groups.size(); ++g) {
        for (size_t t = 0; t < tones.groups[g].size(); ++t) {
          const std::string& wav = tones.groups[g][t];
          if (bench::Run({tools.flac, "-s", "-f", "-0", "-o", flacGroups[g][t], wav}).status != 0) {
            std::fprintf(stderr, "memory_bench: flac cannot encode %s\n", wav.c_str());
            return false;
          }
          fs::remove(wav);
        }
      }
    }
    peaks[c] = drive < 0 && c >= 4 ? -1 : PeakOf(steps[c].argv, tools.runs);
    if (peaks[c] < 0) {
      std::fprintf(stderr, "memory_bench: %s failed on %llu MB\n", kCommands[c],
                   static_cast<unsigned long long>(megabytes));
      return false;
    }
    for (const std::string& path : steps[c].removeAfter) fs::remove_all(path);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bench::BenchOptions options{.megabytes = 2000, .pairs = 1};
  if (const int exit = bench::ParseBenchOptions(argc, argv, "memory_bench", kDescription, &options);
      exit >= 0)
    return exit;
  Tools tools;
  tools.runs = options.pairs;
  tools.cli = bench::CliBeside("memory_bench");
  if (tools.cli.empty()) return 2;
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
    if (fs::exists(fs::path(dir) / "flac")) tools.flac = (fs::path(dir) / "flac").string();
  if (tools.flac.empty()) {
    std::fprintf(stderr, "memory_bench: flac is not installed (scripts/install-deps)\n");
    return 2;
  }
  const uint64_t sizes[2] = {std::max<uint64_t>(options.megabytes / 5, 1), options.megabytes};
  const bench::ToneFormat formats[2] = {{44100, 16}, {96000, 24}};

  const double start_MiB = PeakOf({tools.cli, "--version"}, 1);
  std::printf("merivox-cli --version: %.1f MiB\n", start_MiB);
  bool met = true;
  for (const bench::ToneFormat& format : formats) {
    double peaks[2][kCommandCount] = {};
    for (int s = 0; s < 2; ++s) {
      std::printf("-- %u-bit %.1f kHz stereo, %llu MB ...\n", format.bitsPerSample,
                  format.sampleRate / 1000.0, static_cast<unsigned long long>(sizes[s]));
      std::fflush(stdout);
      const std::string work = bench::MakeWorkDir(options.dir, "merivox-memory-bench");
      if (work.empty()) return 2;
      const bool measured = MeasureDisc(tools, work, format, sizes[s], peaks[s]);
      fs::remove_all(work);
      if (!measured) return 2;
    }
    std::printf("%-10s %9llu MB %9llu MB  growth    target\n", "",
                static_cast<unsigned long long>(sizes[0]),
                static_cast<unsigned long long>(sizes[1]));
    for (size_t c = 0; c < kCommandCount; ++c) {
      const double growth_MiB = peaks[1][c] - peaks[0][c];
      const bool ok = std::max(peaks[0][c], peaks[1][c]) <= kPeakTargets_MiB[c] &&
                      growth_MiB <= kGrowthTarget_MiB;
      met = met && ok;
      std::printf("%-10s %8.1f MiB %8.1f MiB  %+.1f MiB  <= %.0f MiB%s\n", kCommands[c],
                  peaks[0][c], peaks[1][c], growth_MiB, kPeakTargets_MiB[c],
                  ok ? "" : "  (missed)");
    }
  }
  std::printf("targets (peak as above, growth <= %.0f MiB): %s\n", kGrowthTarget_MiB,
              met ? "met" : "missed");
  return met ? 0 : 1;
}
