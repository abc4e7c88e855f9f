// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for a second running program in the working-directory tests: it sweeps and creates
// its working directory as the frame does at start, prints the run directory's path on a line
// of its own, then waits. A line "release" (or the end of its input) closes it as the frame
// does; killing it leaves its directory behind as a crash would.

#include <cstdio>
#include <iostream>
#include <string>

#include "compilation/WorkingDirectory.h"

int main() {
  compilation::SweepStaleDirectories();
  compilation::WorkingDirectory wd;
  if (!wd.CreateWorkingDirectory()) return 1;
  std::cout << wd.dirPath() << std::endl;
  std::string line;
  std::getline(std::cin, line);
  wd.ReleaseWorkingDirectory();
  return 0;
}
