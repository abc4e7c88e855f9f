// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Progress for long work: a bar redrawn in place on a terminal, plain lines otherwise (at each
// new label and every tenth percent, so logs stay readable).

#include <cstdio>
#include <string>

namespace cli {

class ProgressBar {
 public:
  explicit ProgressBar(std::FILE* out = stderr);
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // fraction in [0, 1]; label says what is being done ("group 1, track 3").
  void Update(double fraction, const std::string& label);
  // Ends the bar's line, so that later output starts on a fresh line.
  void Finish();
  // Prints a line above the bar (messages while the bar runs).
  void Message(const std::string& line);

 private:
  std::FILE* out_;
  bool terminal_;
  bool drawn_ = false;
  int lastPercent_ = -1;
  std::string lastLabel_;
};

}  // namespace cli
