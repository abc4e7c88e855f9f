// SPDX-License-Identifier: GPL-3.0-or-later
// What the rip's accounting costs, measured in one run.
//
// Writes a CD image of music-like audio (70 minutes by default, in 14 tracks), then runs pairs
// of clean rips of the whole disc through merivox-simdrive, each in a process of its own:
//   - merivox-cli rip with its accounting (CRC-32, AccurateRip v1/v2, peak, the log), and
//   - the same rip with the accounting switched off (MERIVOX_BENCH_NO_CHECKSUMS=1, a switch
//     for this benchmark only),
// and prints the median ratio of the first's time to the second's. Exits 1 when the ratio is
// above 1.05.
//
//   rip_bench [--megabytes N] [--pairs N] [--dir DIR]
//
// DIR defaults to the temporary directory; a tmpfs such as /dev/shm keeps the disk's write-back
// out of the figures.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchRun.h"
#include "ToneWav.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDescription =
    "Rips a clean simulated CD with and without the rip's accounting, in pairs, and prints\n"
    "the time ratio. Exits 1 when the accounting costs more than 5 %.\n";

constexpr double kRatioTarget = 1.05;
constexpr int kTracks = 14;
constexpr std::uint64_t kSector_bytes = 2352;

// dir/disc.bin and dir/disc.cue: `megabytes` of audio in kTracks tracks of whole sectors.
bool MakeDisc(const fs::path& dir, std::uint64_t megabytes, std::string* cue) {
  const std::uint64_t sectors = megabytes * 1000000 / kSector_bytes / kTracks;
  const fs::path wav = dir / "tone.wav";
  if (!bench::WriteToneWav(wav.string(), sectors * kSector_bytes * kTracks, 220.0)) return false;
  // The WAV's audio is the BIN: its 44-byte header goes.
  {
    std::ifstream in(wav, std::ios::binary);
    std::ofstream out(dir / "disc.bin", std::ios::binary);
    in.seekg(44);
    std::vector<char> block(1 << 21);
    while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0)
      out.write(block.data(), in.gcount());
    if (!out) return false;
  }
  fs::remove(wav);
  std::ofstream sheet(dir / "disc.cue");
  sheet << "FILE \"disc.bin\" BINARY\n";
  for (int t = 0; t < kTracks; ++t) {
    const std::uint64_t at = sectors * static_cast<std::uint64_t>(t);
    char line[96];
    std::snprintf(line, sizeof line, "  TRACK %02d AUDIO\n    INDEX 01 %02llu:%02llu:%02llu\n",
                  t + 1, static_cast<unsigned long long>(at / 4500),
                  static_cast<unsigned long long>(at / 75 % 60),
                  static_cast<unsigned long long>(at % 75));
    sheet << line;
  }
  *cue = (dir / "disc.cue").string();
  return static_cast<bool>(sheet);
}

}  // namespace

int main(int argc, char** argv) {
  bench::BenchOptions options{.megabytes = 740, .pairs = 3};  // 70 minutes of CD audio
  if (const int exit = bench::ParseBenchOptions(argc, argv, "rip_bench", kDescription, &options);
      exit >= 0)
    return exit;
  const std::uint64_t megabytes = options.megabytes;
  const int pairs = options.pairs;
  const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
  const std::string cli = (bin / "merivox-cli").string(), sim = (bin / "merivox-simdrive").string();
  if (!fs::exists(cli) || !fs::exists(sim)) {
    std::fprintf(stderr, "rip_bench: %s or %s is missing (build them)\n", cli.c_str(), sim.c_str());
    return 2;
  }
  const std::string workText = bench::MakeWorkDir(options.dir, "merivox-bench");
  if (workText.empty()) return 2;
  const fs::path work = workText;
  std::printf("writing a CD image of %llu MB ...\n", static_cast<unsigned long long>(megabytes));
  std::fflush(stdout);
  std::string cue;
  if (!MakeDisc(work, megabytes, &cue)) {
    std::fprintf(stderr, "rip_bench: cannot write the CD image in %s\n", work.c_str());
    fs::remove_all(work);
    return 2;
  }
  auto rip = [&](bool accounting) {
    const fs::path out = work / "out";
    fs::remove_all(out);
    std::vector<std::string> argv = {
        "/usr/bin/env",
        std::string("MERIVOX_BENCH_NO_CHECKSUMS=") + (accounting ? "0" : "1"),
        sim,
        "--drive",
        "audio-cd:" + cue,
        "--",
        cli,
        "-q",
        "rip",
        "--drive",
        "0",
        "--output",
        out.string()};
    const bench::RunResult r = bench::Run(argv);
    fs::remove_all(out);
    return r;
  };
  std::vector<double> ratios;
  for (int p = 0; p < pairs; ++p) {
    const bench::RunResult on = rip(true);
    const bench::RunResult off = rip(false);
    if (on.status != 0 || off.status != 0) {
      std::fprintf(stderr, "rip_bench: a rip failed (status %d with accounting, %d without)\n",
                   on.status, off.status);
      fs::remove_all(work);
      return 2;
    }
    ratios.push_back(on.seconds / off.seconds);
    std::printf("pair %d: %.2f s with accounting, %.2f s without, ratio %.3f\n", p + 1, on.seconds,
                off.seconds, ratios.back());
    std::fflush(stdout);
  }
  fs::remove_all(work);
  const double ratio = bench::Median(ratios);
  std::printf("median ratio %.3f %s (target at most %.2f)\n", ratio, bench::Spread(ratios).c_str(),
              kRatioTarget);
  return ratio <= kRatioTarget ? 0 : 1;
}
