// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ProgressBar.h"

#include <unistd.h>

#include <algorithm>

namespace cli {

ProgressBar::ProgressBar(std::FILE* out) : out_(out), terminal_(isatty(fileno(out)) == 1) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Update(double fraction, const std::string& label) {
  fraction = std::clamp(fraction, 0.0, 1.0);
  const int percent = static_cast<int>(fraction * 100.0);
  if (percent == lastPercent_ && label == lastLabel_) return;
  // Plain lines (a log, a pipe) come at each new label and every tenth percent, not every percent.
  if (!terminal_ && label == lastLabel_ && percent / 10 == lastPercent_ / 10 && percent != 100)
    return;
  lastPercent_ = percent;
  lastLabel_ = label;
  if (terminal_) {
    constexpr int kWidth = 30;
    const int filled = static_cast<int>(fraction * kWidth);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.resize(kWidth, '-');
    std::fprintf(out_, "\r\033[K[%s] %3d%%  %s", bar.c_str(), percent, label.c_str());
    drawn_ = true;
  } else {
    std::fprintf(out_, "%3d%%  %s\n", percent, label.c_str());
  }
  std::fflush(out_);
}

void ProgressBar::Finish() {
  if (terminal_ && drawn_) {
    std::fputc('\n', out_);
    std::fflush(out_);
  }
  drawn_ = false;
}

void ProgressBar::Message(const std::string& line) {
  if (terminal_ && drawn_) std::fputs("\r\033[K", out_);
  std::fprintf(out_, "%s\n", line.c_str());
  if (terminal_ && drawn_) {
    drawn_ = false;
    const int percent = lastPercent_;
    lastPercent_ = -1;
    Update(percent / 100.0, lastLabel_);
  }
  std::fflush(out_);
}

}  // namespace cli
