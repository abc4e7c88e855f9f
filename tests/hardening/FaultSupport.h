// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the fault tests: merivox-cli run in a child process with a file-size limit (the
// way a full disk looks to a program), the same limit for the test process itself, and a count
// of the open file descriptors.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace hardening {

struct CliResult {
  int status = -1;  // exit status, -1 when the child did not exit normally
  std::string out, err;
};

inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string CliPath() {
  const char* bin = std::getenv("MERIVOX_BIN_DIR");
  return std::string(bin != nullptr ? bin : ".") + "/merivox-cli";
}

// Runs merivox-cli with `args`; with `fileSizeLimit` no file of the child grows beyond that
// many bytes, and a write past it fails with EFBIG instead of killing the child. A child that
// runs longer than two minutes is ended (status -1): a hang fails the test instead of stalling it.
inline CliResult RunCli(const std::filesystem::path& scratch, const std::vector<std::string>& args,
                        std::optional<rlim_t> fileSizeLimit = std::nullopt) {
  const std::filesystem::path out = scratch / "cli.stdout", err = scratch / "cli.stderr";
  const pid_t child = fork();
  if (child == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = ::open("/dev/null", O_RDONLY);
    if (o < 0 || e < 0 || in < 0) _exit(126);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    if (fileSizeLimit) {
      signal(SIGXFSZ, SIG_IGN);  // kept across exec
      struct rlimit limit {
        *fileSizeLimit, *fileSizeLimit
      };
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    alarm(120);  // kept across exec
    std::vector<std::string> all{CliPath()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  CliResult result;
  int raw = 0;
  if (child > 0 && waitpid(child, &raw, 0) == child && WIFEXITED(raw))
    result.status = WEXITSTATUS(raw);
  result.out = Slurp(out);
  result.err = Slurp(err);
  return result;
}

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
