// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Progress for long work. On a terminal one line redrawn in place says how much, how fast and
// how long, and names the step:
//   42 %  1.8 of 4.3 GB  38 MB/s  1:12 left  writing the disc
// On a pipe, a file or with TERM=dumb it writes plain lines without escapes instead: one when a
// step starts and one at each further tenth, never going back within a step. With -q it writes
// nothing but the messages that are errors.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

namespace cli {

class ProgressBar {
 public:
  enum class Mode { Auto, Terminal, Plain };
  // Seconds since some fixed start; the steady clock unless a test gives its own.
  using Clock = std::function<double()>;

  explicit ProgressBar(std::FILE* out = stderr, Mode mode = Mode::Auto, Clock clock = {});
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Where the step stands: `done` of `total` bytes (sizes and speed shown) or a fraction in
  // [0, 1] (only the percent and the time left). A new `step` text starts a new step, whose
  // speed and time are measured from its start; `detail` says where in the step it is
  // ("group 1, track 3/5"). Safe to call from several threads.
  void Update(std::uint64_t done, std::uint64_t total, const std::string& step,
              const std::string& detail = {});
  void Update(double fraction, const std::string& step, const std::string& detail = {});
  // Ends the bar's line, so that later output starts on a fresh line.
  void Finish();
  // A line above the bar: an error or a question, shown even with -q.
  void Message(const std::string& line);
  // A line above the bar that is only information (a log line): not shown with -q.
  void Note(const std::string& line);

  // "1.8 of 4.3 GB": both in the unit of the total, decimal (10^9 bytes to the GB).
  static std::string Amount(std::uint64_t done, std::uint64_t total);
  // "38 MB/s", "1.5 MB/s", "820 kB/s".
  static std::string Speed(double bytesPerSecond);

 private:
  void Show(double fraction, std::uint64_t done, std::uint64_t total, const std::string& step,
            const std::string& detail);
  void Draw();
  std::string Line() const;

  std::mutex mutex_;
  std::FILE* out_;
  bool terminal_;
  Clock clock_;
  bool drawn_ = false;
  // The step shown now.
  std::string step_, detail_;
  double stepStart_ = 0, fraction_ = 0;
  std::uint64_t done_ = 0, total_ = 0, startDone_ = 0;
  bool bytes_ = false;
  int last_percent_ = -1;  // last percent drawn (terminal) or the tenth written (plain)
  double lastDraw_ = -1;
};

}  // namespace cli
