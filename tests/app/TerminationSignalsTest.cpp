// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM and SIGHUP close the real desktop program as the user's close does: it exits with 0
// and takes its working directory (and the base directory it made) with it.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "compilation/WorkingDirectory.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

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

}  // namespace
