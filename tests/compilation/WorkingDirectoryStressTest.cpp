// SPDX-License-Identifier: GPL-3.0-or-later
// Several program instances (real processes) starting, running and closing in random order,
// often at the same moment, many times over: no instance ever loses its working directory to
// another's sweep, every start succeeds, and the base directory goes with the last one to close.
// A killed instance's leftovers go with the next start. The seed is printed to replay a failure
// (MERIVOX_STRESS_SEED).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "compilation/WorkingDirectory.h"
#include "support/ChildProcess.h"
#include "support/StressSeed.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// One instance: spawned at once, its directory read when the test is ready for it, so that
// several start together.
class Process {
 public:
  // The run directory, once the instance has made it and locked its flag; empty if it failed.
  const std::string& AwaitDirectory() {
    if (!awaited_) dirPath_ = process_.ReadLine();
    awaited_ = true;
    return dirPath_;
  }
  void AskToClose() { process_.WriteLine("release"); }
  int Wait() { return process_.Wait(); }
  void Kill() { process_.Kill(); }

 private:
  testing_support::ChildProcess process_{{WORKDIR_INSTANCE}};
  bool awaited_ = false;
  std::string dirPath_;
};

TEST(WorkingDirectoryStress, InstancesInRandomOrderKeepTheirOwnDirectories) {
  testing_support::ScratchTmp tmp;
  const fs::path base = compilation::BaseDirectoryPath();

  const unsigned seed = testing_support::StressSeed();
  SCOPED_TRACE("MERIVOX_STRESS_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  auto chance = [&](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(random) < percent;
  };

  std::vector<std::unique_ptr<Process>> live;
  std::string killed;  // the directory of the instance killed last, until a sweep has run since
  auto checkLive = [&](const char* after) {
    for (auto& p : live) {
      ASSERT_FALSE(p->AwaitDirectory().empty()) << "an instance failed to start, after " << after;
      ASSERT_TRUE(fs::exists(p->AwaitDirectory() + "/flag"))
          << p->AwaitDirectory() << " gone after " << after;
    }
  };
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int step = 0; step < 8; ++step) {
      // Up to two instances start while up to two others close, all at the same moment.
      std::vector<std::unique_ptr<Process>> starting;
      const int starts = live.size() < 4 ? std::uniform_int_distribution<int>(0, 2)(random) : 0;
      std::vector<std::unique_ptr<Process>> closing;
      const int closes = std::min<int>(static_cast<int>(live.size()),
                                       std::uniform_int_distribution<int>(0, 2)(random));
      for (int i = 0; i < closes; ++i) {
        const auto at = std::uniform_int_distribution<size_t>(0, live.size() - 1)(random);
        closing.push_back(std::move(live[at]));
        live.erase(live.begin() + static_cast<long>(at));
      }
      const bool kill = !closing.empty() && chance(15);  // the first one crashes instead
      for (int i = 0; i < starts; ++i) starting.push_back(std::make_unique<Process>());
      for (size_t i = 0; i < closing.size(); ++i) {
        if (i == 0 && kill) {
          killed = closing[i]->AwaitDirectory();
          closing[i]->Kill();
        } else {
          closing[i]->AskToClose();
        }
      }
      for (size_t i = kill ? 1 : 0; i < closing.size(); ++i) EXPECT_EQ(closing[i]->Wait(), 0);
      for (auto& p : starting) live.push_back(std::move(p));
      checkLive("a step");
      if (HasFatalFailure()) return;
    }
    // Everyone closes, in random order; the last one takes the base directory with it.
    std::shuffle(live.begin(), live.end(), random);
    while (!live.empty()) {
      live.back()->AwaitDirectory();
      live.back()->AskToClose();
      EXPECT_EQ(live.back()->Wait(), 0);
      live.pop_back();
      checkLive("a close");
      if (HasFatalFailure()) return;
    }
    // An instance killed after the last start leaves its directory to the next start's sweep.
    if (!killed.empty() && fs::exists(killed)) {
      Process next;
      ASSERT_FALSE(next.AwaitDirectory().empty());
      EXPECT_FALSE(fs::exists(killed)) << "a killed instance's directory survived the next start";
      next.AskToClose();
      EXPECT_EQ(next.Wait(), 0);
    }
    killed.clear();
    EXPECT_FALSE(fs::exists(base)) << "the base directory outlived the last instance";
  }
}

}  // namespace
