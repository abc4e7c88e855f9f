// SPDX-License-Identifier: GPL-3.0-or-later
// kill -9 of a run while it rips into its working directory, and of merivox-cli while it burns:
// the directory stays behind as after a crash, and the next start sweeps it away.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "compilation/WorkingDirectory.h"
#include "dvda/WavFixture.h"
#include "hardening/FaultSupport.h"
#include "support/CdImageFixture.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A run of an instance program (or merivox-cli) in a child process; "close" closes it.
class Child : public testing_support::ChildProcess {
 public:
  using ChildProcess::ChildProcess;
  int Close() {
    WriteLine("close");
    return Wait();
  }
};

// Waits up to ten seconds for `ready`.
template <typename Ready>
bool Eventually(Ready ready) {
  const auto limit = Clock::now() + std::chrono::seconds(10);
  while (!ready()) {
    if (Clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool HoldsFileEndingIn(const fs::path& dir, const std::string& suffix) {
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      return true;
  }
  return false;
}

// The next start sweeps `leftover`, and closing that run takes the base directory away.
void ExpectTheNextStartSweeps(const fs::path& leftover) {
  Child next({RUN_INSTANCE});
  const std::string dir = next.ReadLine();
  ASSERT_FALSE(dir.empty());
  EXPECT_FALSE(fs::exists(leftover)) << "the crashed run's directory survived the next start";
  EXPECT_EQ(next.Close(), 0);
  EXPECT_FALSE(fs::exists(compilation::BaseDirectoryPath()));
}

TEST(Kill, DuringARipTheNextStartSweepsTheLeftovers) {
  testing_support::ScratchTmp tmp;
  testing_support::TempDir images;
  const std::string cue =
      testing_support::MakeCdImage(images.path(), {{true, 3000}, {true, 3000}, {true, 3000}});
  Child run({RUN_INSTANCE, cue, "3"});
  const fs::path dir = run.ReadLine();
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(Eventually([&] { return HoldsFileEndingIn(dir, ".wav"); }));
  run.Kill();
  ASSERT_TRUE(HoldsFileEndingIn(dir, ".wav"));  // what a crash leaves
  ExpectTheNextStartSweeps(dir);
}

TEST(Kill, DuringABurnNothingIsLeftInTheTemporaryDirectory) {
  testing_support::ScratchTmp tmp;
  dvda::test::ScratchDir scratch;
  dvda::test::WriteSparseWav(scratch / "a.wav", 1'000'000'000);
  const std::string iso = scratch / "disc.iso";
  const auto drives = hardening::RunCli(scratch.path(), {"--dvd-image", iso, "drives"});
  const int index = hardening::DriveIndex(drives.out, iso);
  ASSERT_GE(index, 0) << drives.out << drives.err;
  Child burn({hardening::CliPath(), "--dvd-image", iso, "burn", "--drive", std::to_string(index),
              "--group", scratch / "a.wav"});
  const fs::path base = compilation::BaseDirectoryPath();
  // Killed while it writes the disc: the audio is packed on its way to the image, which grows
  // under its temporary name beside disc.iso until it is whole.
  ASSERT_TRUE(Eventually([&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(scratch.path(), ec)) {
      if (e.path().filename().string().find(".merivox-part") == std::string::npos) continue;
      if (fs::file_size(e.path(), ec) > 0 && !ec) return true;
    }
    return false;
  }));
  burn.Kill();
  // The burn stored nothing of its own under the temporary directory.
  std::error_code ec;
  EXPECT_TRUE(!fs::exists(base, ec) || fs::is_empty(base, ec));
  EXPECT_TRUE(fs::exists(scratch / "a.wav"));  // the user's own file is never the program's
}

}  // namespace
