// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM and SIGHUP close the real desktop program as the user's close does: it exits with 0
// and takes its working directory (and the base directory it made) with it.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "compilation/WorkingDirectory.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Waits up to twenty seconds for `ready`.
template <typename Ready>
bool Eventually(Ready ready) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(TerminationSignals, CloseTheDesktopProgramAndRemoveItsWorkingDirectory) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    testing_support::ScratchTmp tmp;  // the child inherits TMPDIR
    const fs::path base = compilation::BaseDirectoryPath();
    const std::string iso = (tmp.path() / "disc.iso").string();
    testing_support::ChildProcess program(
        {std::string(std::getenv("MERIVOX_BIN_DIR")) + "/merivox", "--dvd-image", iso});
    // Started once its working directory exists.
    ASSERT_TRUE(Eventually([&] { return fs::exists(base) && !fs::is_empty(base); }));
    program.Signal(signal);
    EXPECT_EQ(program.Wait(), 0) << "the program ended by its close, not by the signal";
    EXPECT_FALSE(fs::exists(base)) << "the working directory went with the program";
    EXPECT_FALSE(fs::exists(iso)) << "nothing was written";
  }
}

// Whether process `pid` catches SIGTERM (its handler is in place).
bool CatchesTerm(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigCgt:", 0) == 0)
      return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1) & 1) != 0;
  return false;
}

// Without a drive the program starts with its "Not find devices" box open: a SIGTERM then
// answers the box and ends the program as its close does, instead of waiting for someone to
// answer it.
TEST(TerminationSignals, CloseTheStartUpBoxAndEndTheProgram) {
  testing_support::ScratchTmp tmp;
  const std::string program = std::string(std::getenv("MERIVOX_BIN_DIR")) + "/merivox";
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
  ASSERT_TRUE(Eventually([&] { return CatchesTerm(pid); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the box opens meanwhile
  ::kill(pid, SIGTERM);
  int status = 0;
  const bool ended = Eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(ended) << "the program still waited for its box to be answered";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(fs::exists(compilation::BaseDirectoryPath()));
}

}  // namespace
