// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way the tests run merivox-cli (and the other programs of build/bin) as a user runs
// them: no shell between, standard input from /dev/null, standard output and error into files
// of a scratch folder, and the exit status, output and error collected. A run that takes longer
// than two minutes is ended (status -1), so that a hang fails the test instead of stalling it.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct CliResult {
  int status = -1;  // exit status, -1 when the child did not exit normally
  std::string out, err;
  // Standard output, then standard error: for checks that do not care which one says it.
  std::string all() const { return out + err; }
};

struct CliOptions {
  // No file of the child grows beyond this many bytes: a write past it fails with EFBIG (the
  // way a full disk looks to a program) instead of killing the child.
  std::optional<rlim_t> fileSizeLimit{};
  // Variables set in the child's environment (TMPDIR, ...).
  std::vector<std::pair<std::string, std::string>> environment{};
  // A program the command runs under, with its arguments (merivox-simdrive ... --).
  std::vector<std::string> wrapper{};
};

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The build's program folder (build/bin).
inline std::string BinDir() {
  const char* bin = std::getenv("MERIVOX_BIN_DIR");
  return bin != nullptr ? bin : ".";
}

inline std::string CliPath() { return BinDir() + "/merivox-cli"; }

// A wrapper (CliOptions::wrapper) that runs the command in a mount namespace of its own, with a
// tmpfs of `size` ("32m") mounted at `at`: a small file system without touching the machine's.
// Where no such namespace or mount can be made the run exits with kNoTmpfs or says "unshare:".
constexpr int kNoTmpfs = 77;
inline std::vector<std::string> OnTmpfs(const std::filesystem::path& at, const std::string& size) {
  return {"unshare",
          "-rm",
          "sh",
          "-c",
          "mount -t tmpfs -o size=" + size + " merivox-test \"$0\" || exit " +
              std::to_string(kNoTmpfs) + "; exec \"$@\"",
          at.string()};
}
inline bool NoTmpfs(const CliResult& r) {
  return r.status == kNoTmpfs || r.err.find("unshare:") != std::string::npos;
}

// Starts `command` (command[0] is the program, a path or a name looked up in PATH) in a child whose
// output goes into scratch/cli.stdout and scratch/cli.stderr; the child's id, or -1. FinishProgram
// collects it.
inline pid_t StartProgram(const std::filesystem::path& scratch, std::vector<std::string> command,
                          const CliOptions& options = {}) {
  const std::filesystem::path out = scratch / "cli.stdout", err = scratch / "cli.stderr";
  command.insert(command.begin(), options.wrapper.begin(), options.wrapper.end());
  const pid_t child = ::fork();
  if (child == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = ::open("/dev/null", O_RDONLY);
    if (o < 0 || e < 0 || in < 0) _exit(126);
    ::dup2(in, 0);
    ::dup2(o, 1);
    ::dup2(e, 2);
    // The command starts with these three only, as from a shell: no copy of them stays at 3 and
    // up, where it would hide a program's own descriptors clashing with the numbers it picks.
    for (const int fd : {o, e, in})
      if (fd > 2) ::close(fd);
    if (options.fileSizeLimit) {
      ::signal(SIGXFSZ, SIG_IGN);  // kept across exec
      struct rlimit limit {
        *options.fileSizeLimit, *options.fileSizeLimit
      };
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    for (const auto& [name, value] : options.environment) ::setenv(name.c_str(), value.c_str(), 1);
    ::alarm(120);  // kept across exec
    std::vector<char*> argv;
    for (auto& a : command) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

// Waits for a child of StartProgram and collects what it wrote.
inline CliResult FinishProgram(const std::filesystem::path& scratch, pid_t child) {
  CliResult result;
  int raw = 0;
  if (child > 0 && ::waitpid(child, &raw, 0) == child && WIFEXITED(raw))
    result.status = WEXITSTATUS(raw);
  result.out = ReadText(scratch / "cli.stdout");
  result.err = ReadText(scratch / "cli.stderr");
  return result;
}

inline CliResult RunProgram(const std::filesystem::path& scratch,
                            const std::vector<std::string>& command,
                            const CliOptions& options = {}) {
  return FinishProgram(scratch, StartProgram(scratch, command, options));
}

// Runs merivox-cli with `args`.
inline CliResult RunCli(const std::filesystem::path& scratch, const std::vector<std::string>& args,
                        const CliOptions& options = {}) {
  std::vector<std::string> command{CliPath()};
  command.insert(command.end(), args.begin(), args.end());
  return RunProgram(scratch, command, options);
}

}  // namespace testing_support
