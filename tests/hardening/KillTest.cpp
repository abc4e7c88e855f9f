// kill -9 of a run while it rips into its working directory, and of merivox-cli while it burns:
// the directory stays behind as after a crash, and the next start sweeps it away.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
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

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A child process with its standard input and output on pipes.
class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    int toChild[2], fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    ::posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    input_ = toChild[1];
    output_ = fromChild[0];
  }
  ~Child() {
    if (pid_ > 0) Kill();
    ::close(input_);
    ::close(output_);
  }
  std::string ReadLine() {
    std::string line;
    char c;
    while (::read(output_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  int Close() {
    (void)!::write(input_, "close\n", 6);
    return Wait();
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    Wait();
  }

 private:
  int Wait() {
    int status = -1;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1;
};

// TMPDIR pointed at a scratch directory of the test's own.
class ScratchTmp {
 public:
  ScratchTmp() {
    std::string pattern = (fs::temp_directory_path() / "kill-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    ::setenv("TMPDIR", path_.c_str(), 1);
  }
  ~ScratchTmp() {
    ::unsetenv("TMPDIR");
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  fs::path path_;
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
    if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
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
  ScratchTmp tmp;
  testing_support::TempDir images;
  const std::string cue = testing_support::MakeCdImage(images.path(), {{true, 3000}, {true, 3000}, {true, 3000}});
  Child run({RUN_INSTANCE, cue, "3"});
  const fs::path dir = run.ReadLine();
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(Eventually([&] { return HoldsFileEndingIn(dir, ".wav"); }));
  run.Kill();
  ASSERT_TRUE(HoldsFileEndingIn(dir, ".wav"));  // what a crash leaves
  ExpectTheNextStartSweeps(dir);
}

TEST(Kill, DuringABurnTheNextStartSweepsTheLeftovers) {
  ScratchTmp tmp;
  dvda::test::ScratchDir scratch;
  dvda::test::WriteWav(scratch / "a.wav", dvda::test::PatternAudio(40'000'000));
  const std::string iso = scratch / "disc.iso";
  const auto drives = hardening::RunCli(scratch.path(), {"--dvd-image", iso, "drives"});
  const int index = hardening::DriveIndex(drives.out, iso);
  ASSERT_GE(index, 0) << drives.out << drives.err;
  Child burn({hardening::CliPath(), "--dvd-image", iso, "burn", "--drive", std::to_string(index),
              "--group", scratch / "a.wav"});
  const fs::path base = compilation::BaseDirectoryPath();
  // Killed while it authors: packs of the file set are on their way.
  ASSERT_TRUE(Eventually([&] { return HoldsFileEndingIn(base, ".AOB"); }));
  burn.Kill();
  std::vector<fs::path> leftovers;
  for (const auto& e : fs::directory_iterator(base)) leftovers.push_back(e.path());
  ASSERT_EQ(leftovers.size(), 1u);
  ExpectTheNextStartSweeps(leftovers[0]);
  EXPECT_TRUE(fs::exists(scratch / "a.wav"));  // the user's own file is never the program's
}

}  // namespace
