// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ProgressBar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cli/CommandLine.h"

namespace cli {

namespace {

// Turns progress reports into one redrawn terminal line or a sparse run of plain lines. Both
// Update forms limit their input to the valid range, take the mutex and call Show, which drops
// reports that would add nothing, stores the rest in the members and prints them, on a terminal
// through Draw. Line builds its text from those members and the clock alone, so Message can redraw
// the bar without a new report. Show, Draw and Line do not lock; they rely on the caller holding
// the mutex.
bool IsTerminal(std::FILE* out) {
  if (isatty(fileno(out)) != 1) return false;
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

double Steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// "1:12", "1:02:03": minutes and seconds, hours in front from an hour on.
std::string Duration(double seconds) {
  // Rounded before it is split, so 59.6 s becomes 60 and reads "1:00", not "0:60".
  const auto s = static_cast<long long>(std::llround(std::max(0.0, seconds)));
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}

std::string OneDecimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

bool Quiet() { return CurrentVerbosity() == Verbosity::Quiet; }

}  // namespace

// Only Auto looks at the stream; Plain keeps to plain lines even on a terminal. An empty clock is
// replaced here because calling an empty std::function throws.
ProgressBar::ProgressBar(std::FILE* out, Mode mode, Clock clock)
    : out_(out),
      terminal_(mode == Mode::Auto ? IsTerminal(out) : mode == Mode::Terminal),
      clock_(clock ? std::move(clock) : Clock(&Steady_seconds)) {}

ProgressBar::~ProgressBar() { Finish(); }

std::string ProgressBar::Amount(std::uint64_t done, std::uint64_t total) {
  struct Unit {
    double size;
    const char* name;
  };
  // Largest first: the first unit the total reaches serves both numbers. A total of 700,000,000
  // misses GB, so 35,000,000 done reads "35.0 of 700.0 MB".
  static constexpr Unit kUnits[] = {{1e9, "GB"}, {1e6, "MB"}, {1e3, "kB"}};
  for (const Unit& u : kUnits) {
    if (static_cast<double>(total) >= u.size)
      return OneDecimal(static_cast<double>(done) / u.size) + " of " +
             OneDecimal(static_cast<double>(total) / u.size) + " " + u.name;
  }
  return std::to_string(done) + " of " + std::to_string(total) + " bytes";
}

std::string ProgressBar::Speed(double bytesPerSecond) {
  const double mb = bytesPerSecond / 1e6;
  if (mb >= 10) return std::to_string(static_cast<long long>(std::llround(mb))) + " MB/s";
  if (mb >= 1) return OneDecimal(mb) + " MB/s";
  return std::to_string(static_cast<long long>(std::llround(bytesPerSecond / 1e3))) + " kB/s";
}

void ProgressBar::Update(std::uint64_t done, std::uint64_t total, const std::string& step,
                         const std::string& detail) {
  // A total of 0 counts as complete, which avoids dividing by it. Holding done to the total also
  // keeps total_ - done_ in Line from wrapping around.
  const double fraction =
      total == 0 ? 1.0 : static_cast<double>(std::min(done, total)) / static_cast<double>(total);
  std::lock_guard lock(mutex_);
  bytes_ = true;
  Show(fraction, std::min(done, total), total, step, detail);
}

void ProgressBar::Update(double fraction, const std::string& step, const std::string& detail) {
  std::lock_guard lock(mutex_);
  bytes_ = false;
  Show(std::clamp(fraction, 0.0, 1.0), 0, 0, step, detail);
}

void ProgressBar::Show(double fraction, std::uint64_t done, std::uint64_t total,
                       const std::string& step, const std::string& detail) {
  if (Quiet()) return;
  const double now = clock_();
  // A negative last_percent_ means nothing is shown yet, so the first report opens a step even
  // when its text is empty like step_.
  const bool newStep = step != step_ || last_percent_ < 0;
  if (newStep) {
    step_ = step;
    stepStart_ = now;
    startDone_ = done;
    last_percent_ = -1;
  } else if (fraction < fraction_) {
    // Within a step the bar does not go back: a late report of an earlier position is old news.
    return;
  }
  const bool newDetail = detail != detail_;
  detail_ = detail;
  fraction_ = fraction;
  done_ = done;
  total_ = total;
  const int percent = static_cast<int>(fraction * 100.0);
  if (terminal_) {
    // Redrawn at each new percent, and twice a second for the speed and the time left.
    if (!newStep && !newDetail && percent == last_percent_ && now - lastDraw_ < 0.5) return;
    last_percent_ = percent;
    lastDraw_ = now;
    Draw();
  } else {
    // A plain line when the step starts or moves on to its next part, at each further tenth
    // and at its end.
    const int tenth = percent == 100 ? 10 : percent / 10;
    // In tenths, 47 % and 49 % are both 4, so the second is dropped; 50 % gives 5 and is written.
    if (!newStep && !newDetail && tenth <= last_percent_) return;
    last_percent_ = tenth;
    std::fprintf(out_, "%s\n", Line().c_str());
    std::fflush(out_);
  }
}

std::string ProgressBar::Line() const {
  const int percent = static_cast<int>(fraction_ * 100.0);
  std::string line = std::to_string(percent) + " %";
  if (bytes_) line += "  " + Amount(done_, total_);
  const double elapsed = clock_() - stepStart_;
  // Speed and time left once there is a second of this step to measure them by.
  if (elapsed >= 1.0 && fraction_ < 1.0) {
    // Counts only bytes since the step's first report, and needs some so as not to divide by zero.
    // From 100 to 180 MB in 4 s is 20 MB/s; of 600 MB, 420 remain: "0:21 left".
    if (bytes_ && done_ > startDone_) {
      const double speed = static_cast<double>(done_ - startDone_) / elapsed;
      line += "  " + Speed(speed) + "  " + Duration(static_cast<double>(total_ - done_) / speed) +
              " left";
    } else if (!bytes_ && fraction_ > 0.0) {
      // Assumes an even pace: 30 s for a fraction of 0.25 leaves 30 * 0.75 / 0.25 = 90 s, "1:30
      // left".
      line += "  " + Duration(elapsed * (1.0 - fraction_) / fraction_) + " left";
    }
  }
  if (!step_.empty()) line += "  " + step_;
  if (!detail_.empty()) line += (step_.empty() ? "  " : ": ") + detail_;
  return line;
}

void ProgressBar::Draw() {
  std::string line = Line();
  // Cut to the terminal's width: a line that wraps could not be redrawn in place.
  winsize size{};
  // When the width cannot be read, or is reported as 0, the line stays uncut.
  if (::ioctl(fileno(out_), TIOCGWINSZ, &size) == 0 && size.ws_col > 1 &&
      line.size() >= size.ws_col)
    line.resize(size.ws_col - 1U);
  // Back to the first column, then erase to the end, so a shorter line leaves no tail of the
  // longer one.
  std::fprintf(out_, "\r\033[K%s", line.c_str());
  std::fflush(out_);
  drawn_ = true;
}

void ProgressBar::Finish() {
  std::lock_guard lock(mutex_);
  if (terminal_ && drawn_) {
    std::fputc('\n', out_);
    std::fflush(out_);
  }
  drawn_ = false;
  // Makes the next Update start a new step with a fresh start time, even under the same step text.
  last_percent_ = -1;
  step_.clear();
  detail_.clear();
}

void ProgressBar::Message(const std::string& line) {
  std::lock_guard lock(mutex_);
  if (terminal_ && drawn_) std::fputs("\r\033[K", out_);
  std::fprintf(out_, "%s\n", line.c_str());
  if (terminal_ && drawn_) Draw();
  std::fflush(out_);
}

void ProgressBar::Note(const std::string& line) {
  if (Quiet()) return;
  Message(line);
}

}  // namespace cli
