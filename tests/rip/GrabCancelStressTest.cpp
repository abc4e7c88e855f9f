// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog's confirmed cancel at random moments of many rips of a CD image: between tracks and
// inside them. Every cancel returns promptly, the worker ends with 0 or 2, every WAV file left
// is a whole track (the one being ripped is removed), and no descriptor stays open once the
// rip is gone. The seed is printed to replay a failure (MERIVOX_STRESS_SEED).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "devices/DeviceList.h"
#include "kit/Kit.h"
#include "rip/GrabThread.h"
#include "support/CdImageFixture.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/StressSeed.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class QuietView : public base::WorkerView {
 public:
  void Log(const std::string&) override {}
  void Progress(const base::WorkerProgress&) override {}
  void Ask(const std::string& text) override { messages.push_back(text); }
  void Finished(int) override {}
  std::vector<std::string> messages;  // only the worker writes it, read after it has ended
};

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

class GrabCancelStress : public ::testing::Test {
 protected:
  void SetUp() override {
    cue = testing_support::MakeCdImage(dir.path(), layout);
    kit::StartOptions options;
    options.sysfsRoot = "";
    options.cdImages = {cue};
    ASSERT_EQ(devices::DiscoverDrives(options, &list), devices::Discovery::Ok);
    entry = list.at(0);
  }
  void TearDown() override { devices::ShutDownKit(); }

  struct Outcome {
    int exitCode = -1;
    Clock::duration cancelTook{};
  };

  // One rip of every track into a fresh directory, cancelled after `cancelAfter` (never when
  // negative); checks the files it leaves.
  Outcome Rip(std::chrono::microseconds cancelAfter, const fs::path& work) {
    fs::create_directories(work);
    std::vector<rip::TrackInfo> records(layout.size());
    for (std::size_t i = 0; i < records.size(); ++i)
      records[i].trackNumber = static_cast<std::uint32_t>(i + 1);
    QuietView view;
    Outcome outcome;
    {
      rip::GrabJob rip(&view,
                       {.drive = &entry, .tracks = records, .workingDirectory = work.string()});
      EXPECT_TRUE(rip.Start());
      if (cancelAfter.count() >= 0) {
        std::this_thread::sleep_for(cancelAfter);
        const auto at = Clock::now();
        rip.CancelAndWait();  // on a rip that has ended, a cancel changes nothing
        outcome.cancelTook = Clock::now() - at;
      }
      outcome.exitCode = rip.Wait();
    }
    EXPECT_TRUE(view.messages.empty());  // a cancel is not an error
    int files = 0;
    for (const auto& r : records) {
      if (r.wavPath.empty() || !fs::exists(r.wavPath)) continue;
      ++files;
      EXPECT_EQ(fs::file_size(r.wavPath), 44u + layout[r.trackNumber - 1].sectors * 2352u)
          << r.wavPath;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), files);
    if (outcome.exitCode == rip::kGrabAllAttempted) {
      EXPECT_EQ(files, static_cast<int>(layout.size()));
    }
    return outcome;
  }

  testing_support::TempDir dir;
  // Long enough for several cancel checks inside each track (one every 75 sectors).
  std::vector<testing_support::FixtureTrack> layout = {{true, 600}, {true, 300}, {true, 450}};
  std::string cue;
  devices::DeviceList list;
  devices::DeviceEntry entry;
  ScriptedMessageBoxes boxes;
};

TEST_F(GrabCancelStress, CancelsAtRandomMomentsEndCleanly) {
  const int descriptors = OpenDescriptors();
  const auto started = Clock::now();
  ASSERT_EQ(Rip(std::chrono::microseconds(-1), dir.path() / "whole").exitCode,
            rip::kGrabAllAttempted);
  const auto length = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);

  const unsigned seed = testing_support::StressSeed();
  SCOPED_TRACE("MERIVOX_STRESS_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> cancelAt(0, length.count());
  constexpr int kRuns = 50;
  int cancelled = 0;
  for (int run = 0; run < kRuns; ++run) {
    const std::chrono::microseconds delay(cancelAt(random));
    SCOPED_TRACE("run " + std::to_string(run) + ", cancel after " + std::to_string(delay.count()) +
                 " us");
    const Outcome o = Rip(delay, dir.path() / ("run" + std::to_string(run)));
    EXPECT_TRUE(o.exitCode == rip::kGrabAllAttempted || o.exitCode == rip::kGrabCancelled)
        << o.exitCode;
    EXPECT_LT(o.cancelTook, std::chrono::seconds(2));
    if (o.exitCode == rip::kGrabCancelled) ++cancelled;
  }
  std::printf("cancelled %d of %d rips (one rip: %lld us)\n", cancelled, kRuns,
              static_cast<long long>(length.count()));
  EXPECT_GT(cancelled, 0);
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

}  // namespace
