// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/WorkerThread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>

namespace base {

// Runs a body on its own thread and tracks its end through a state block that object and thread
// both hold by shared pointer. The closing lines of the thread store the exit code, raise the
// ended flag and wake waiters; queries read the atomics without the lock. Cancelling only sets a
// flag and calls the stored function, so the body itself must return before a wait can end.
struct WorkerThread::State {
  std::atomic<bool> cancelled{false};
  std::atomic<bool> ended{false};
  std::atomic<int> exitCode{-1};
  std::mutex mutex;
  std::condition_variable endedChanged;
  std::function<void()> cancel;  // under mutex
};

std::shared_ptr<WorkerThread::State> WorkerThread::MakeState() { return std::make_shared<State>(); }

WorkerThread::~WorkerThread() {
  if (!thread_.joinable()) return;
  if (!Finished()) Cancel();
  thread_.join();
}

bool WorkerThread::Start(std::function<int()> body, std::function<void()> cancel) {
  if (started_) return false;
  {
    std::lock_guard lock(state_->mutex);
    state_->cancel = std::move(cancel);
  }
  try {
    thread_ = std::thread([state = state_, body = std::move(body)] {
      const int code = body();
      // Held across the stores and the wake-up, so a waiter cannot find the flag unset, miss the
      // notification and then sleep on.
      std::lock_guard lock(state->mutex);
      state->exitCode.store(code, std::memory_order_release);
      state->ended.store(true, std::memory_order_release);
      state->endedChanged.notify_all();
    });
  } catch (const std::system_error&) {
    return false;
  }
  started_ = true;
  return true;
}

void WorkerThread::Cancel() {
  state_->cancelled.store(true, std::memory_order_release);
  std::function<void()> cancel;
  {
    std::lock_guard lock(state_->mutex);
    // Copied out and called unlocked: the ending thread needs this mutex too, so a cancel function
    // that waits for the end would otherwise deadlock.
    cancel = state_->cancel;
  }
  if (cancel) cancel();
}

bool WorkerThread::WaitFor(std::chrono::milliseconds timeout) {
  if (!started_) return false;
  std::unique_lock lock(state_->mutex);
  return state_->endedChanged.wait_for(lock, timeout, [&] { return Finished(); });
}

int WorkerThread::Wait() {
  if (!started_) return -1;
  // Not joinable after Detach() or an earlier Wait(); the state block then tells the end.
  if (thread_.joinable()) {
    thread_.join();
  } else {
    std::unique_lock lock(state_->mutex);
    state_->endedChanged.wait(lock, [&] { return Finished(); });
  }
  return ExitCode();
}

bool WorkerThread::Cancelled() const { return state_->cancelled.load(std::memory_order_acquire); }

bool WorkerThread::Finished() const { return state_->ended.load(std::memory_order_acquire); }

int WorkerThread::ExitCode() const { return state_->exitCode.load(std::memory_order_acquire); }

void WorkerThread::Detach() {
  if (thread_.joinable()) thread_.detach();
}

}  // namespace base
