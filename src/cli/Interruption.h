// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ctrl-C (SIGINT), SIGTERM and SIGHUP all ask a command to stop the same way: the command sees
// the request at its next check, cancels what runs, removes what it made and exits with 1. The
// handlers are put in place by the first object and stay until the process ends: once a command's
// work is done or given up, a signal that comes while it reports and exits finds nothing left to
// stop, where the default action would kill it with its outputs whole and its status lost.

#include <atomic>
#include <csignal>

namespace cli {

class Interruption {
 public:
  // `alsoSet`, when given, is set too, for work that watches a flag of its own.
  explicit Interruption(std::atomic<bool>* alsoSet = nullptr) {
    requested_ = 0;
    alsoSet_ = alsoSet;
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kCount; ++i) sigaction(kSignals[i], &action, nullptr);
  }
  ~Interruption() { alsoSet_ = nullptr; }
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

  static bool Requested() { return requested_ != 0; }
  // Takes the request back, for loops that act on it once.
  static bool Take() {
    const bool was = requested_ != 0;
    requested_ = 0;
    return was;
  }

 private:
  static constexpr int kCount = 3;
  static constexpr int kSignals[kCount] = {SIGINT, SIGTERM, SIGHUP};

  static void OnSignal(int) {
    requested_ = 1;
    if (std::atomic<bool>* flag = alsoSet_) flag->store(true);
  }

  static inline volatile std::sig_atomic_t requested_ = 0;
  static inline std::atomic<bool>* alsoSet_ = nullptr;
};

}  // namespace cli
