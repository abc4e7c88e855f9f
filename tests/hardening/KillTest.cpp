// SPDX-License-Identifier: GPL-3.0-or-later
// kill -9 of a run while it rips into its working directory, and of merivox-cli while it burns:
// the directory stays behind as after a crash, and the next start sweeps it away.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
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

// The child of `parent` (the program merivox-simdrive runs), or -1.
pid_t ChildOf(pid_t parent) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string pid = e.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = testing_support::ReadText(e.path() / "stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t ppid = -1;
    rest >> state >> ppid;
    if (ppid == parent) return std::stoi(pid);
  }
  return -1;
}

// merivox-cli killed while it rips into a folder of the user's leaves an empty reservation and a
// hidden temporary file there; the next rip into the folder removes them, so that the folder
// holds whole WAV files only and burns.
TEST(Kill, DuringACommandLineRipTheNextRipRemovesItsLeftovers) {
  testing_support::TempDir dir;
  const std::string cue =
      testing_support::MakeCdImage(dir.path(), {{true, 600}, {true, 600}, {true, 600}});
  const fs::path out = dir.path() / "rips";
  fs::create_directory(out);
  const auto underSimdrive = [&](const std::string& spec) {
    return std::vector<std::string>{testing_support::BinDir() + "/merivox-simdrive",
                                    "--drive",
                                    spec,
                                    "--unprivileged",
                                    "--log",
                                    (dir.path() / "log").string(),
                                    "--"};
  };
  const std::vector<std::string> rip{hardening::CliPath(), "rip",       "--drive", "0",
                                     "--output",           out.string()};
  const pid_t simdrive = testing_support::StartProgram(
      dir.path(), rip, {.wrapper = underSimdrive("audio-cd:" + cue + ",fault=slow=20")});
  ASSERT_GT(simdrive, 0);
  // Killed once the first track is being written.
  const auto writing = [&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(out, ec))
      if (e.path().filename().string().front() == '.' && fs::file_size(e.path(), ec) > 0)
        return true;
    return false;
  };
  const bool started = Eventually(writing);
  const pid_t cli = ChildOf(simdrive);
  if (cli > 0) ::kill(cli, SIGKILL);
  testing_support::FinishProgram(dir.path(), simdrive);
  ASSERT_TRUE(started);
  ASSERT_GT(cli, 0);
  std::vector<fs::path> left;
  for (const auto& e : fs::directory_iterator(out)) left.push_back(e.path());
  ASSERT_GE(left.size(), 2u) << "a crash leaves the reservation and the temporary file";

  const auto again =
      testing_support::RunProgram(dir.path(), rip, {.wrapper = underSimdrive("audio-cd:" + cue)});
  ASSERT_EQ(again.status, 0) << again.err;
  std::vector<std::string> wavs;
  for (const auto& e : fs::directory_iterator(out)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() == ".log") continue;  // the rips' logs of what they read
    EXPECT_NE(name.front(), '.') << name;
    EXPECT_EQ(fs::file_size(e.path()), 44u + 600 * 2352) << name;
    wavs.push_back(e.path().string());
  }
  EXPECT_EQ(wavs.size(), 3u);

  const std::string iso = (dir.path() / "disc.iso").string();
  const auto drives = hardening::RunCli(dir.path(), {"--dvd-image", iso, "drives"});
  std::vector<std::string> burn{
      "--dvd-image", iso, "burn", "--drive", std::to_string(hardening::DriveIndex(drives.out, iso)),
      "--group"};
  burn.insert(burn.end(), wavs.begin(), wavs.end());
  const auto burnt = hardening::RunCli(dir.path(), burn);
  EXPECT_EQ(burnt.status, 0) << burnt.err;
}

}  // namespace
