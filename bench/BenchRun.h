// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the benchmarks share: a child process timed with its peak memory, the copy baseline
// (every file read and written in 2 MiB blocks, in a process of its own), and the median.

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct RunResult {
  double seconds = 0;
  double cpuSeconds = 0;  // user + system
  double peak_MiB = 0;
  int status = -1;
};

// Runs argv[0] with its output thrown away and waits for it.
RunResult Run(const std::vector<std::string>& argv);

// Copies `files` into `toDir` (each named after itself and its folder) with 2 MiB reads and
// writes: 0 on success. Benchmarks run it as their own program with "--copy DIR FILES...".
int CopyFiles(const std::string& toDir, const std::vector<std::string>& files);

double Median(std::vector<double> v);
// The spread of `v` printed beside its median: "(min A, max B)", three decimals.
std::string Spread(const std::vector<double>& v);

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
