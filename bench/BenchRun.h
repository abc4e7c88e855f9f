// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the benchmarks share: a child process timed with its peak memory, the copy baseline
// (every file read and written in 2 MiB blocks, in a process of its own), and the median.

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

}  // namespace bench
