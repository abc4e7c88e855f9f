// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a worker that runs on a thread of its own reaches the user: it reports log lines, where it
// stands, messages the user must dismiss, and its end, to a view that its page or the
// command-line tool implements. The view maps them to its own controls; the worker knows none.

#include <string>

namespace base {

// The bars of a progress snapshot run 0..kProgressRange.
inline constexpr int kProgressRange = 1000;

// Where a worker stands at one moment.
struct WorkerProgress {
  std::string item;  // what it works on now (a track's name); empty when it names nothing
  int overall = 0;   // the whole job, 0..kProgressRange
  int current = 0;   // the item it works on, 0..kProgressRange; 0 for a worker without items
  // A passing remark on the work ("Retrying damaged sectors at 00:14:02"); empty when none.
  std::string note{};

  bool operator==(const WorkerProgress&) const = default;
};

// Calls come from the worker's threads.
class WorkerView {
 public:
  virtual ~WorkerView() = default;
  // A line of the worker's event log. Must not wait for the view's thread.
  virtual void Log(const std::string& line) = 0;
  // Where the worker stands now. Must not wait for the view's thread.
  virtual void Progress(const WorkerProgress& snapshot) = 0;
  // A message the user must answer (OK) before the worker goes on: returns once answered.
  virtual void Ask(const std::string& text) = 0;
  // The worker's end and its exit code, its last call. The view reacts on its own thread (a
  // page as a queued event) and must not wait for it here.
  virtual void Finished(int exitCode) = 0;
};

}  // namespace base
