// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-simdrive: runs a command with simulated optical drives at /dev/sr0, /dev/sr1, ...
//
//   merivox-simdrive [--drive SPEC]... [--log FILE] [--unprivileged] -- COMMAND [ARGS...]
//
// The drives are set up in a temporary run directory, the command runs with the preloaded
// library beside this program (which answers for the drives), and its exit status is returned.

#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "merivox/Version.h"
#include "simdrive/CommandLog.h"
#include "simdrive/DriveSpec.h"
#include "simdrive/SimulationDir.h"

// Runs one command in an environment where simulated optical drives answer for it, and passes its
// exit status on. Options are read up to "--" into drive specs and settings, and the specs are
// written to a fresh run directory. That directory, the log path and the privilege setting are
// handed over in environment variables beside the preloaded library, so all of them must be set
// before the spawn. Signals sent to this program go on to the command. The run directory is
// removed last, after the drive summaries have been read from it.
extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: merivox-simdrive [--drive SPEC]... [--log FILE] [--unprivileged] -- COMMAND [ARGS...]\n"
    "Runs COMMAND with simulated optical drives at /dev/sr0, /dev/sr1, ... in the order given.\n"
    "SPEC: KIND[:PROFILE]:FILE[,offset=N][,fault=F]...\n"
    "      audio-cd:FILE.cue | audio-cd-extra:FILE.cue | blank:PROFILE:FILE | "
    "written:PROFILE:FILE\n"
    "      | empty | open, then ,offset=N and any of ,fault=read-error@LBA[-LBA]\n"
    "      ,fault=flaky@LBA[-LBA]:K ,fault=write-error@LBA ,fault=not-ready-for=MS\n"
    "      ,fault=unit-attention ,fault=slow=MS ,fault=insert-after=MS ,fault=close-tray-after=MS\n"
    "offset=N: the drive's read offset in samples (signed): READ CD of sector L returns the\n"
    "disc's samples from L x 588 - N on; samples outside the disc read as zero.\n"
    "flaky@LBA[-LBA]:K: those audio sectors read back with wrong samples, without an error,\n"
    "the first K times (1 to 250), and right afterwards.\n"
    "An audio CD's CUE sheet gives its CD-Text: TITLE and PERFORMER of the album and tracks.\n"
    "PROFILE: cd-r cd-rw dvd-r dvd-r-dl dvd+r dvd-rw dvd-rw-ro dvd+rw dvd-rom cd-rom\n"
    "--log FILE writes one line per command the drives answer, and at the end one line per\n"
    "drive of what it was left like (tray, disc, lock, disc status, sectors recorded).\n"
    "--unprivileged: the drives take COMMAND for an ordinary user's program even under root\n"
    "(the kernel lets only an administrator unlock a drive that is open more than once).\n";

// Stays -1 until posix_spawnp stores the command's process id. The handler tests for a positive
// value because kill with -1 would signal every process this user may signal.
pid_t gChild = -1;

void Forward(int signal) {
  if (gChild > 0) ::kill(gChild, signal);
}

// The directory of this program, where the preload library is installed beside it.
fs::path ProgramDir() {
  char path[PATH_MAX] = {};
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink adds no terminating null, so the string is built from the returned length.
  // /opt/bin/merivox-simdrive gives /opt/bin; a failed read gives ".".
  return n > 0 ? fs::path(std::string(path, static_cast<std::size_t>(n))).parent_path()
               : fs::path(".");
}

}  // namespace

// Returns 0 after help or version, 2 for bad arguments or a failed setup, 127 when the command
// cannot be started, and otherwise a status derived from how the command ended.
int main(int argc, char** argv) {
  std::vector<simdrive::DriveSpec> drives;
  std::string logPath;
  bool unprivileged = false;
  int at = 1;
  for (; at < argc; ++at) {
    const std::string a = argv[at];
    // Everything after this belongs to the command, even words that look like options. For
    // "--unprivileged -- eject -h", at ends at 3, on eject. With nothing behind it, at equals argc
    // and the usage is printed.
    if (a == "--") {
      ++at;
      break;
    }
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (a == "--version") {
      std::cout << "merivox-simdrive " << merivox::Version() << "\n" << merivox::LicenceNotice();
      return 0;
    }
    if (a == "--unprivileged") {
      unprivileged = true;
      continue;
    }
    if ((a == "--drive" || a == "--log") && at + 1 < argc) {
      const std::string value = argv[++at];
      if (a == "--log") {
        logPath = fs::absolute(value).string();
        continue;
      }
      std::string error;
      auto spec = simdrive::ParseDriveSpec(value, &error);
      if (!spec) {
        std::cerr << "merivox-simdrive: --drive " << value << ": " << error << "\n";
        return 2;
      }
      if (!spec->file.empty()) {
        // The command may change its directory; the drive keeps its file.
        const fs::path absolute = fs::absolute(spec->file);
        const std::string relative = spec->file;
        spec->file = absolute.string();
        spec->text.replace(spec->text.find(relative), relative.size(), spec->file);
      }
      drives.push_back(std::move(*spec));
      continue;
    }
    std::cerr << "merivox-simdrive: unknown argument " << a << "\n" << kUsage;
    return 2;
  }
  if (at >= argc) {
    std::cerr << kUsage;
    return 2;
  }
  if (drives.size() > 32) {
    std::cerr << "merivox-simdrive: at most 32 drives\n";
    return 2;
  }

  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp replaces the six X in this string itself, so pattern afterwards holds the real
  // directory name. An empty TMPDIR counts as unset.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/merivox-simdrive.XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    std::cerr << "merivox-simdrive: cannot create a run directory in " << (tmp ? tmp : "/tmp")
              << ": " << std::strerror(errno) << "\n";
    return 2;
  }
  const std::string runDir = pattern;
  std::error_code ec;
  std::string error;
  if (!simdrive::WriteSimulationDir(runDir, drives, &error)) {
    std::cerr << "merivox-simdrive: " << error << "\n";
    fs::remove_all(runDir, ec);
    return 2;
  }

  std::string preload = (ProgramDir() / "libmerivox-simdrive.so").string();
#ifdef MERIVOX_SIMDRIVE_RUNTIME
  // A sanitizer's runtime must come before every other library of the process.
  preload = std::string(MERIVOX_SIMDRIVE_RUNTIME) + ":" + preload;
#endif
  // The dynamic linker takes preloaded libraries from left to right, so a list the caller already
  // had goes behind this one: /opt/bin/libmerivox-simdrive.so:/x/old.so.
  if (const char* old = std::getenv("LD_PRELOAD"); old && *old) preload += std::string(":") + old;
  ::setenv("LD_PRELOAD", preload.c_str(), 1);
  ::setenv("MERIVOX_SIMDRIVE_DIR", runDir.c_str(), 1);
  // Without the option the variable is removed, since a value inherited from the caller's
  // environment would otherwise reach the command. The log variable below is treated alike.
  if (unprivileged) {
    ::setenv("MERIVOX_SIMDRIVE_UNPRIVILEGED", "1", 1);
  } else {
    ::unsetenv("MERIVOX_SIMDRIVE_UNPRIVILEGED");
  }
  if (!logPath.empty()) {
    ::setenv("MERIVOX_SIMDRIVE_LOG", logPath.c_str(), 1);
  } else {
    ::unsetenv("MERIVOX_SIMDRIVE_LOG");
  }

  struct sigaction forward {};
  forward.sa_handler = Forward;
  ::sigemptyset(&forward.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(s, &forward, nullptr);
  const int spawned = ::posix_spawnp(&gChild, argv[at], nullptr, nullptr, argv + at, environ);
  int status = 0;
  int result = 127;
  if (spawned != 0) {
    std::cerr << "merivox-simdrive: cannot run " << argv[at] << ": " << std::strerror(spawned)
              << "\n";
  } else {
    // The handlers are installed without SA_RESTART, so a forwarded signal can interrupt the wait
    // with EINTR. The command may still be running then, and the wait starts again.
    while (::waitpid(gChild, &status, 0) < 0 && errno == EINTR) {
    }
    // A command that exits with 3 gives 3; one killed by SIGTERM (15) gives 128 + 15 = 143, as
    // shells report it.
    result = WIFEXITED(status)     ? WEXITSTATUS(status)
             : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                   : 1;
  }
  // Done after the command has ended, so that the lines show the final state, and before the
  // removal below, because the summaries are read from the run directory.
  if (!logPath.empty()) {
    simdrive::CommandLog log(logPath);
    const auto summaries = simdrive::DriveSummaries(runDir, drives.size());
    for (std::size_t i = 0; i < summaries.size(); ++i)
      log.Line("sr" + std::to_string(i) + " end " + summaries[i]);
  }
  fs::remove_all(runDir, ec);
  return result;
}
