// SPDX-License-Identifier: GPL-3.0-or-later
// The page's stop at random moments of many burns against the scripted drive: while waiting for
// a disc, erasing, authoring, building the image and writing. Every run ends well inside the
// page's 20-second wait, leaves the medium unlocked and the drive's burning side released once
// for each time it was made, and ejects only a disc it wrote. The seed is printed to replay a
// failure (MERIVOX_STRESS_SEED).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "burn/BurnThread.h"
#include "burn/ScriptedKit.h"
#include "compilation/Compilation.h"
#include "dvda/WavFixture.h"
#include "support/StressSeed.h"

namespace {

using Clock = std::chrono::steady_clock;

class StressPage : public base::WorkerView {
 public:
  void Log(const std::string& text) override {
    std::lock_guard lock(mutex);
    lastLine = text;
  }
  void Progress(const base::WorkerProgress&) override {}
  void Ask(const std::string& text) override {
    std::lock_guard lock(mutex);
    messages.push_back(text);
  }
  void Finished(int) override {}

  std::mutex mutex;
  std::string lastLine;
  std::vector<std::string> messages;
};

struct Outcome {
  int exitCode = -1;
  bool endedInTime = false;
  Clock::duration stopToEnd{};
  std::string stage;  // the last log line before the end
};

// One burn of two groups onto a disc that holds data, after a poll without a disc; the
// page stops it after `stopAfter` (never when it is negative).
Outcome Burn(std::chrono::microseconds stopAfter, burn::test::DriveScript* after = nullptr) {
  dvda::test::ScratchDir scratch;
  burn::test::ScriptedKit kit;
  kit.script.media = {{false, false}, {true, false}};
  kit.script.profile = 0x001A;
  kit.script.nextWritableAddress = 4096;  // holds data: erased first
  compilation::Compilation compilation;
  int n = 0;
  for (int g = 0; g < 2; ++g) {
    std::vector<compilation::TrackFile> tracks;
    for (int t = 0; t < 2; ++t) {
      const std::string path = scratch / ("t" + std::to_string(++n) + ".wav");
      dvda::test::WriteWav(path, dvda::test::PatternAudio(300'000, static_cast<uint8_t>(n)));
      tracks.push_back({static_cast<std::uint32_t>(t + 1), path, 300'000});
    }
    EXPECT_TRUE(compilation.AppendGroup(tracks));
  }
  StressPage page;
  auto params = std::make_shared<burn::BurnThreadParams>();
  params->view = &page;
  params->compilation = &compilation;
  params->workingDirectory = scratch.path();
  params->drive.port = kit.drive.address.port;
  params->mediaPollInterval = std::chrono::milliseconds(10);

  Outcome outcome;
  {
    base::WorkerThread worker;
    EXPECT_TRUE(burn::StartBurn(worker, params));
    Clock::time_point stoppedAt = Clock::now();
    if (stopAfter.count() >= 0) {
      std::this_thread::sleep_for(stopAfter);
      stoppedAt = Clock::now();
      worker.Cancel();  // the page's Close
    }
    outcome.endedInTime = worker.WaitFor(std::chrono::milliseconds(20'000));
    outcome.stopToEnd = Clock::now() - stoppedAt;
    outcome.exitCode = worker.ExitCode();
  }
  std::lock_guard lock(page.mutex);
  outcome.stage = page.lastLine;
  EXPECT_FALSE(kit.script.locked) << "medium left locked at: " << outcome.stage;
  EXPECT_LE(kit.script.burnSidesCreated, 1) << outcome.stage;
  EXPECT_EQ(kit.script.burnSidesReleased, kit.script.burnSidesCreated) << outcome.stage;
  EXPECT_EQ(kit.script.ejected, outcome.exitCode == burn::kBurnWritten) << outcome.stage;
  if (after != nullptr) *after = kit.script;
  return outcome;
}

TEST(BurnStopStress, StopsAtRandomMomentsEndCleanly) {
  // A whole burn's length on this machine, for the range of the stop times.
  const auto started = Clock::now();
  burn::test::DriveScript whole;
  ASSERT_EQ(Burn(std::chrono::microseconds(-1), &whole).exitCode, burn::kBurnWritten);
  const auto length = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);

  const unsigned seed = testing_support::StressSeed();
  SCOPED_TRACE("MERIVOX_STRESS_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> stopAt(0, length.count());

  constexpr int kRuns = 60;
  std::map<std::string, int> stages;
  int stopped = 0;
  for (int run = 0; run < kRuns; ++run) {
    const std::chrono::microseconds delay(stopAt(random));
    const Outcome o = Burn(delay);
    SCOPED_TRACE("run " + std::to_string(run) + ", stop after " + std::to_string(delay.count()) +
                 " us, at: " + o.stage);
    ASSERT_TRUE(o.endedInTime);
    EXPECT_LT(o.stopToEnd, std::chrono::seconds(5));
    EXPECT_TRUE(o.exitCode == burn::kBurnWritten || o.exitCode == burn::kBurnFailed) << o.exitCode;
    if (o.exitCode == burn::kBurnFailed) ++stopped;
    ++stages[o.stage];
  }
  std::string seen;
  for (const auto& [stage, count] : stages) seen += "\n  " + std::to_string(count) + "  " + stage;
  std::printf("stopped %d of %d runs (one burn: %lld us); last line at the end:%s\n", stopped,
              kRuns, static_cast<long long>(length.count()), seen.c_str());
  EXPECT_GT(stopped, 0);
}

}  // namespace
