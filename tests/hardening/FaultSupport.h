// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the fault tests: merivox-cli run in a child process (support/CliRun.h, with a
// file-size limit where a test needs a full disk), the same limit for the test process itself,
// and a count of the open file descriptors.

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/CliRun.h"

namespace hardening {

using testing_support::CliPath;
using testing_support::CliResult;
using testing_support::RunCli;

// Limits the size of files this process writes while it lives (SIGXFSZ ignored, so that the
// write fails with EFBIG as on a full disk); the old limit and signal action come back after.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &oldAction_);
    struct rlimit limit {
      bytes, old_.rlim_max
    };
    ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    sigaction(SIGXFSZ, &oldAction_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool ok() const { return ok_; }

 private:
  struct rlimit old_ {};
  struct sigaction oldAction_ {};
  bool ok_ = false;
};

inline int OpenDescriptorCount() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// The index merivox-cli's `drives` gives the drive whose line names `path`, or -1.
inline int DriveIndex(const std::string& drivesOut, const std::string& path) {
  std::istringstream in(drivesOut);
  for (std::string line; std::getline(in, line);) {
    const auto tab = line.find('\t');
    if (tab != std::string::npos && line.compare(tab + 1, path.size() + 2, path + "  ") == 0)
      return std::stoi(line.substr(0, tab));
  }
  return -1;
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace hardening
