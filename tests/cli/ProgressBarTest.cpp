// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/CommandLine.h"
#include "cli/ProgressBar.h"

namespace {

// What a bar wrote into a memory stream, with the clock the test sets.
struct Capture {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  double now = 100.0;
  ~Capture() {
    Close();
    std::free(text);
  }
  // Closing the stream writes its last bytes into `text`; the stream is gone afterwards.
  void Close() {
    if (out != nullptr) std::fclose(out);
    out = nullptr;
  }
  std::string Text() {
    if (out != nullptr) std::fflush(out);
    return std::string(text, size);
  }
};

TEST(ProgressBar, PlainLinesComeInOrderWithoutEscapes) {
  Capture c;
  {
    cli::ProgressBar bar(c.out, cli::ProgressBar::Mode::Plain, [&c] { return c.now; });
    // A late report of an earlier position (another thread's) does not go back in the log.
    for (double f : {0.0, 0.03, 0.12, 0.95, 0.05, 0.5, 1.0}) bar.Update(f, "burning");
    bar.Update(0.0, "verifying");
    bar.Note("a note");
    bar.Update(1.0, "verifying");
  }
  c.Close();
  EXPECT_EQ(c.Text(),
            "0 %  burning\n12 %  burning\n95 %  burning\n100 %  burning\n0 %  verifying\n"
            "a note\n100 %  verifying\n");
}

TEST(ProgressBar, TerminalLineSaysHowMuchHowFastAndHowLong) {
  Capture c;
  {
    cli::ProgressBar bar(c.out, cli::ProgressBar::Mode::Terminal, [&c] { return c.now; });
    bar.Update(0, 4'300'000'000, "writing the disc");
    c.now += 47.5;  // 1.8 GB at 38 MB/s
    bar.Update(1'806'000'000, 4'300'000'000, "writing the disc");
    bar.Message("a message");
  }
  c.Close();
  const std::string text = c.Text();
  EXPECT_NE(text.find("\r\033[K42 %  1.8 of 4.3 GB  38 MB/s  1:06 left  writing the disc"),
            std::string::npos)
      << text;
  // The message goes above the bar, which is drawn again under it.
  EXPECT_NE(text.find("\r\033[Ka message\n\r\033[K42 %"), std::string::npos) << text;
  EXPECT_EQ(text.back(), '\n');
}

TEST(ProgressBar, QuietShowsMessagesOnly) {
  Capture c;
  cli::SetVerbosity(cli::Verbosity::Quiet);
  {
    cli::ProgressBar bar(c.out, cli::ProgressBar::Mode::Plain, [&c] { return c.now; });
    bar.Update(0.5, "step");
    bar.Note("a note");
    bar.Message("an error");
  }
  cli::SetVerbosity(cli::Verbosity::Normal);
  c.Close();
  EXPECT_EQ(c.Text(), "an error\n");
}

TEST(ProgressBar, AmountsAndSpeedsInPlainUnits) {
  EXPECT_EQ(cli::ProgressBar::Amount(1'800'000'000, 4'300'000'000), "1.8 of 4.3 GB");
  EXPECT_EQ(cli::ProgressBar::Amount(250'000, 12'500'000), "0.2 of 12.5 MB");
  EXPECT_EQ(cli::ProgressBar::Amount(5, 800), "5 of 800 bytes");
  EXPECT_EQ(cli::ProgressBar::Speed(38.2e6), "38 MB/s");
  EXPECT_EQ(cli::ProgressBar::Speed(1.46e6), "1.5 MB/s");
  EXPECT_EQ(cli::ProgressBar::Speed(820e3), "820 kB/s");
}

}  // namespace
