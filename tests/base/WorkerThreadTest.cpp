// SPDX-License-Identifier: GPL-3.0-or-later
// The worker runner: the body's exit code comes back, a cancel reaches the body through the
// cancel function, a wait with a limit returns while the body runs, and an object that goes
// while its worker runs either cancels and waits for it or, detached, leaves it to finish.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "base/WorkerThread.h"

namespace {

using namespace std::chrono_literals;

// A body that runs until it is told to stop, then returns 7.
struct StoppableBody {
  std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
  std::function<int()> Body() const {
    return [stop = stop] {
      const auto limit = std::chrono::steady_clock::now() + 10s;
      while (!stop->load() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(1ms);
      return stop->load() ? 7 : -2;
    };
  }
  std::function<void()> Cancel() const {
    return [stop = stop] { stop->store(true); };
  }
};

TEST(WorkerThread, RunsTheBodyAndGivesItsExitCode) {
  base::WorkerThread never;
  EXPECT_EQ(never.Wait(), -1);
  EXPECT_FALSE(never.WaitFor(1ms));
  EXPECT_EQ(never.ExitCode(), -1);

  base::WorkerThread worker;
  std::thread::id ranOn;
  ASSERT_TRUE(worker.Start([&] {
    ranOn = std::this_thread::get_id();
    return 3;
  }));
  EXPECT_FALSE(worker.Start([] { return 4; })) << "one worker per runner";
  EXPECT_EQ(worker.Wait(), 3);
  EXPECT_TRUE(worker.Finished());
  EXPECT_EQ(worker.ExitCode(), 3);
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_FALSE(worker.Cancelled());
}

TEST(WorkerThread, ACancelReachesTheBodyAndAWaitWithALimitReturnsMeanwhile) {
  StoppableBody body;
  base::WorkerThread worker;
  ASSERT_TRUE(worker.Start(body.Body(), body.Cancel()));
  EXPECT_FALSE(worker.WaitFor(20ms));
  EXPECT_FALSE(worker.Finished());
  EXPECT_EQ(worker.ExitCode(), -1);
  worker.Cancel();
  EXPECT_TRUE(worker.Cancelled());
  EXPECT_TRUE(worker.WaitFor(10s));
  EXPECT_EQ(worker.ExitCode(), 7);
  worker.Cancel();  // after the end: changes nothing
  EXPECT_EQ(worker.Wait(), 7);
}

TEST(WorkerThread, GoingWhileTheWorkerRunsCancelsAndWaitsUnlessDetached) {
  StoppableBody waited;
  {
    base::WorkerThread worker;
    ASSERT_TRUE(worker.Start(waited.Body(), waited.Cancel()));
  }
  EXPECT_TRUE(waited.stop->load()) << "the runner cancelled the worker before it went";

  // Detached: the worker goes on after the runner, and its end still shows through a copy of
  // what it shares (here the stop flag the body owns).
  StoppableBody detached;
  auto ended = std::make_shared<std::atomic<bool>>(false);
  {
    base::WorkerThread worker;
    ASSERT_TRUE(worker.Start(
        [body = detached.Body(), ended] {
          const int code = body();
          ended->store(true);
          return code;
        },
        detached.Cancel()));
    worker.Detach();
    EXPECT_FALSE(worker.Finished());
  }
  EXPECT_FALSE(detached.stop->load()) << "a detached worker is not cancelled";
  detached.stop->store(true);
  const auto limit = std::chrono::steady_clock::now() + 10s;
  while (!ended->load() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(1ms);
  EXPECT_TRUE(ended->load());
}

}  // namespace
