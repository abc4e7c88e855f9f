// SPDX-License-Identifier: GPL-3.0-or-later
// A burn from FLAC files onto a DVD image drive against what it cannot do without: decoding the
// same FLAC files and copying the decoded bytes, measured in one run.
//
// For CD audio (44.1 kHz 16-bit) and then for 24-bit 96 kHz audio, writes two groups of FLAC
// files (encoded by flac from tone WAVs, 400 MB of audio by default),
// then runs rounds of
//   - merivox-cli --dvd-image DISC.iso burn over both groups, in a process of its own,
//   - flac -d -c over the same files with its output thrown away (decoding to /dev/null), and
//   - a copy of the decoded bytes (the WAV files flac decodes them to) with 2 MiB reads and
//     writes, in a process of its own,
// rotating which runs first after one round that is not counted, and prints the ratios
// burn / (decode + copy) of time and of CPU time (medians over the rounds, with their spread) and
// the peak resident memory of the burn. Exits 1 when a target is missed: either ratio at most
// 1.2, the peak at most 16 MiB at any size.
//
//   flac_burn_bench [--megabytes N] [--pairs N] [--dir DIR]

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
    "Burns FLAC files onto a DVD image drive with merivox-cli burn, in rounds with flac\n"
    "decoding the same files to /dev/null and a copy of the decoded bytes, and prints the\n"
    "time and CPU ratios and the peak memory of the burn. Exits 1 when a target is missed.\n";

constexpr double kRatioTarget = 1.2;
constexpr double kPeakTarget_MiB = 16.0;

// One format's rounds; 0 when the targets are met, 1 when not, 2 when a run failed.
int RunFormat(const std::string& cli, const std::string& flacTool, const fs::path& self,
              const bench::BenchOptions& options, bench::ToneFormat format, double start_MiB) {
  const uint64_t megabytes = options.megabytes;
  const int pairs = options.pairs;
  std::printf("-- %u-bit %.1f kHz stereo --\n", format.bitsPerSample, format.sampleRate / 1000.0);
  const std::string workText = bench::MakeWorkDir(options.dir, "merivox-flac-burn-bench");
  if (workText.empty()) return 2;
  const fs::path work = workText;

  constexpr int kGroups = 2, kTracks = 5;
  const uint64_t track_bytes = megabytes * 1000000 / (kGroups * kTracks);
  std::vector<std::vector<std::string>> groups;
  std::vector<std::string> flacs, decoded;
  uint64_t audio_bytes = 0, flac_bytes = 0;
  std::printf("writing %d groups of %d FLAC tracks, %.1f MB of audio each ...\n", kGroups, kTracks,
              track_bytes / 1e6);
  std::fflush(stdout);
  bench::ToneGroups tones;
  std::string failedPath;
  if (!bench::WriteToneGroups(work.string(), kGroups, kTracks, megabytes * 1000000, format, &tones,
                              &failedPath)) {
    std::fprintf(stderr, "flac_burn_bench: cannot write %s\n", failedPath.c_str());
    fs::remove_all(work);
    return 2;
  }
  for (const auto& wavs : tones.groups) {
    groups.emplace_back();
    for (const std::string& wav : wavs) {
      const std::string flac = fs::path(wav).replace_extension(".flac").string();
      if (bench::Run({flacTool, "-s", "-f", "-o", flac, wav}).status != 0) {
        std::fprintf(stderr, "flac_burn_bench: cannot write %s\n", flac.c_str());
        fs::remove_all(work);
        return 2;
      }
      // The decoded bytes the copy copies: what flac gives back, kept as the WAV.
      groups.back().push_back(flac);
      flacs.push_back(flac);
      decoded.push_back(wav);
      audio_bytes += fs::file_size(wav);
      flac_bytes += fs::file_size(flac);
    }
  }

  const std::string iso = (work / "disc.iso").string();
  const int drive = bench::DvdImageDriveIndex(cli, iso);
  if (drive < 0) {
    std::fprintf(stderr, "flac_burn_bench: no DVD image drive for %s\n", iso.c_str());
    fs::remove_all(work);
    return 2;
  }
  const bench::TimedCommand burn{.label = "the burn",
                                 .argv = bench::BurnArguments(cli, iso, drive, groups),
                                 .after = [&] { fs::remove(iso); }};
  bench::TimedCommand decode{.label = "the decoding", .argv = {flacTool, "-d", "-s", "-c"}};
  decode.argv.insert(decode.argv.end(), flacs.begin(), flacs.end());
  bench::TimedCommand copy{.label = "the copy",
                           .argv = {self.string(), "--copy", (work / "copy").string()},
                           .before = [&] { fs::create_directories(work / "copy"); },
                           .after = [&] { fs::remove_all(work / "copy"); }};
  copy.argv.insert(copy.argv.end(), decoded.begin(), decoded.end());

  bench::RoundRatios figures;
  std::printf("%.1f MB of audio in %.1f MB of FLAC files in %s, %d rounds after one not counted\n",
              audio_bytes / 1e6, flac_bytes / 1e6, work.c_str(), pairs);
  std::fflush(stdout);
  const bool ran = bench::RunRounds(
      "flac_burn_bench", {burn, decode, copy}, pairs,
      [&](int round, const std::vector<bench::RunResult>& r) {
        const bench::RunResult &b = r[0], &d = r[1], &c = r[2];
        figures.Add(b, d.seconds + c.seconds, d.cpu_seconds + c.cpu_seconds);
        std::printf(
            "round %d: burn %.3f s (cpu %.3f), decode %.3f s (cpu %.3f), copy %.3f s (cpu "
            "%.3f), ratio %.3f (cpu %.3f), burn peak %.1f MiB\n",
            round + 1, b.seconds, b.cpu_seconds, d.seconds, d.cpu_seconds, c.seconds, c.cpu_seconds,
            figures.ratios.back(), figures.cpuRatios.back(), b.peak_MiB);
        std::fflush(stdout);
      });
  fs::remove_all(work);
  if (!ran) return 2;
  const double ratio = figures.Ratio(), cpuRatio = figures.CpuRatio(), peak_MiB = figures.peak_MiB;
  figures.Print("burn", "(decode+copy)", kRatioTarget, kRatioTarget);
  std::printf(
      "burn peak resident memory: %.1f MiB (target <= %.0f MiB); merivox-cli --version "
      "alone: %.1f MiB, so the burn adds %.1f MiB\n",
      peak_MiB, kPeakTarget_MiB, start_MiB, peak_MiB - start_MiB);
  return ratio <= kRatioTarget && cpuRatio <= kRatioTarget && peak_MiB <= kPeakTarget_MiB ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--copy") == 0)
    return bench::CopyFiles(argv[2], std::vector<std::string>(argv + 3, argv + argc));

  bench::BenchOptions options{.megabytes = 400, .pairs = 5};
  if (const int exit =
          bench::ParseBenchOptions(argc, argv, "flac_burn_bench", kDescription, &options);
      exit >= 0)
    return exit;
  // The runs are started without a shell: flac by its path.
  std::string flacTool;
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
    if (fs::exists(fs::path(dir) / "flac")) flacTool = (fs::path(dir) / "flac").string();
  if (flacTool.empty()) {
    std::fprintf(stderr, "flac_burn_bench: flac is not installed (scripts/install-deps)\n");
    return 2;
  }
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const std::string cli = bench::CliBeside("flac_burn_bench");
  if (cli.empty()) return 2;
  // What merivox-cli holds before it does anything (its libraries, mapped and touched): the
  // burn's own memory is what its peak adds to it.
  const double start_MiB = bench::Run({cli, "--version"}).peak_MiB;
  int result = 0;
  for (const bench::ToneFormat format :
       {bench::ToneFormat{44100, 16}, bench::ToneFormat{96000, 24}}) {
    const int r = RunFormat(cli, flacTool, self, options, format, start_MiB);
    if (r == 2) return 2;
    result = std::max(result, r);
  }
  return result;
}
