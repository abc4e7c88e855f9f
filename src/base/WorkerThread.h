// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs one worker (the rip, the burn) on a thread of its own: its body returns the exit code, a
// cancel function asks it to end early, and the caller waits, with or without a time limit.
// What the thread and its caller share lives as long as either does, so a caller that stops
// waiting may Detach() a worker whose body owns what it uses and leave it to finish.
//
//   base::WorkerThread worker;
//   if (!worker.Start([&] { return Rip(); }, [&] { grabber.Cancel(); })) ...  // no thread
//   ... worker.Cancel();                 // any thread, any time; the body decides when it ends
//   ... worker.WaitFor(100ms) / worker.Wait()  -> the exit code

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace base {

class WorkerThread {
 public:
  WorkerThread() = default;
  // A worker that still runs (and was not detached) is cancelled and waited for.
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts `body` on a new thread; `cancel` (may be empty) is what Cancel() calls. False when
  // the system gives no thread (nothing runs then) or a worker was started already.
  bool Start(std::function<int()> body, std::function<void()> cancel = {});
  // Marks the worker cancelled and calls the cancel function. Safe from any thread at any time,
  // also before the start and after the end.
  void Cancel();
  bool Cancelled() const;

  // Waits up to `timeout` for the body to return; true once it has.
  bool WaitFor(std::chrono::milliseconds timeout);
  // Waits for the body to return: its exit code, or -1 when no worker was started.
  int Wait();
  bool Finished() const;
  // The body's exit code once Finished(), -1 before.
  int ExitCode() const;

  // Lets a running worker go on without this object: Finished() and ExitCode() still tell its
  // end, and the destructor no longer waits for it.
  void Detach();

 private:
  struct State;
  std::shared_ptr<State> state_ = MakeState();
  std::thread thread_;
  bool started_ = false;

  static std::shared_ptr<State> MakeState();
};

}  // namespace base
