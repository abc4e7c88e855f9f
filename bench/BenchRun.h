// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the benchmarks share: a child process timed with its peak memory, the copy baseline
// (every file read and written in 2 MiB blocks, in a process of its own), and the median.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

struct RunResult {
  double seconds = 0;
  double cpu_seconds = 0;  // user + system
  double peak_MiB = 0;
  int status = -1;
};

// Runs argv[0] with its output thrown away and waits for it.
RunResult Run(const std::vector<std::string>& argv);

// Copies `files` into `toDir` (each named after itself and its folder) with 2 MiB reads and
// writes: 0 on success. Benchmarks run it as their own program with "--copy DIR FILES...".
int CopyFiles(const std::string& toDir, const std::vector<std::string>& files);

// One of the commands a benchmark measures against the others, with what it needs done before
// and after each run, outside the timing (a folder made, an output removed).
struct TimedCommand {
  std::string label;
  std::vector<std::string> argv;
  std::function<void()> before = {};
  std::function<void()> after = {};
};

// Runs the commands round by round, each round starting with the next of them in turn, so that
// none always runs on a warmer machine. One round that is not counted comes first: the first runs
// after the benchmark's files are written pay for memory the machine hands out fresh, which later
// rounds reuse. `onRound` gets each counted round's results, in the order of `commands`. False
// when a run failed, after saying which on stderr under `name`.
bool RunRounds(const char* name, const std::vector<TimedCommand>& commands, int rounds,
               const std::function<void(int round, const std::vector<RunResult>&)>& onRound);

double Median(std::vector<double> v);
// The smallest of `v` (0 when empty). Whatever else the machine does only adds CPU time to a
// run, so the least CPU time a command took over the rounds is its own cost with the least of
// that added: a ratio of two of them steadies where the medians of a busy machine scatter.
double Least(const std::vector<double>& v);
// The spread of `v` printed beside its median: "(min A, max B)", three decimals.
std::string Spread(const std::vector<double>& v);

// A measured command against its baseline, round by round: the time and CPU ratios, each side's
// CPU time and the measured command's peak memory.
struct RoundRatios {
  std::vector<double> ratios, cpuRatios, cpu_seconds, baseCpu_seconds;
  double peak_MiB = 0;
  // Adds one round: the measured run, and its baseline's time and CPU time (one run or a sum).
  void Add(const RunResult& run, double base_seconds, double baseRunCpu_seconds);
  double Ratio() const { return Median(ratios); }
  double CpuRatio() const { return Median(cpuRatios); }
  // Prints the medians with their spread and the ratio of the least CPU times, as
  //   "burn/copy ratio (median of 7): 1.050 (min 0.990, max 1.120) (target <= 1.30)";
  // a target of 0 is not printed.
  void Print(const char* measured, const char* base, double target, double cpuTarget) const;
};

// merivox-cli beside this benchmark in build/bin; empty, after saying so on stderr under the
// benchmark's `name`, when it is missing.
std::string CliBeside(const char* name);

// The index `merivox-cli --dvd-image ISO drives` lists for that DVD image drive, or -1.
int DvdImageDriveIndex(const std::string& cli, const std::string& iso);

// The command line of a burn of `groups` onto DVD image drive `drive` (writing `iso`):
// `cli --dvd-image ISO burn --drive N`, then `options` (such as "--video-zone", "ac3"), then a
// "--group" and its files for each group.
std::vector<std::string> BurnArguments(const std::string& cli, const std::string& iso, int drive,
                                       const std::vector<std::vector<std::string>>& groups,
                                       const std::vector<std::string>& options = {});

// A new folder of its own under `dir` (the temporary directory when empty), named after `prefix`:
// its path, or empty when it cannot be made.
std::string MakeWorkDir(const std::string& dir, const std::string& prefix);

// The options of a benchmark: --megabytes N, --pairs N and --dir DIR,
// parsed as merivox-cli parses its own, so that --help and --version answer without running
// anything and a wrong option or value is refused. Returns the exit status to end with at once,
// or -1 to run.
struct BenchOptions {
  std::uint64_t megabytes;
  int pairs;
  std::string dir = {};  // empty: the temporary directory
};
int ParseBenchOptions(int argc, char** argv, const char* program, const char* description,
                      BenchOptions* options);

}  // namespace bench
