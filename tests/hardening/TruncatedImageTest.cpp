// SPDX-License-Identifier: GPL-3.0-or-later
// CD images whose BIN ends early: a sheet whose tracks start past the BIN's end, and one whose
// BIN is missing, are refused when the drives start, naming the line or the file.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hardening/FaultSupport.h"
#include "kit/CdImageWriter.h"
#include "kit/CueSheet.h"
#include "support/CdImageFixture.h"

namespace {

namespace fs = std::filesystem;
using hardening::Contains;
using hardening::RunCli;

// A BIN that ends before the sheet's later tracks start: toc and rip refuse it at once, saying
// where the sheet points past the end, and write nothing.
TEST(TruncatedImage, ABinEndingBeforeATrackStartsIsRefusedAtStart) {
  testing_support::TempDir dir;
  constexpr std::size_t kHeld = 580;  // sectors the BIN keeps: track 3 starts at 600
  const std::string cue = testing_support::MakeCdImage(
      dir.path(), {{true, 300}, {true, 300}, {true, 300}, {true, 75}, {true, 75}});
  fs::resize_file(kit::CueDataFilePath(cue), kHeld * 2352);
  fs::create_directory(dir.path() / "wav");
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"toc", "--drive", "0"},
        std::vector<std::string>{"rip", "--drive", "0", "--tracks", "1-3", "--output",
                                 (dir.path() / "wav").string()}}) {
    std::vector<std::string> args{"--cd-image", cue};
    args.insert(args.end(), command.begin(), command.end());
    const auto r = RunCli(dir.path(), args);
    EXPECT_EQ(r.status, 1) << command[0];
    EXPECT_TRUE(Contains(r.err, "cannot open CD image " + cue +
                                    ": line 7: INDEX 01 00:08:00 points past the end of its data "
                                    "file " +
                                    kit::CueDataFilePath(cue) + ", which holds 580 sectors"))
        << r.err;
  }
  EXPECT_TRUE(fs::is_empty(dir.path() / "wav"));
}

// A sheet whose times run backwards and point far past its 40-sector BIN (found by fuzzing; the
// rip once hung on it, then failed every track without a reason): refused at the start.
TEST(TruncatedImage, ASheetWhoseTimesRunBackwardsIsRefusedAtStartNamingTheLine) {
  testing_support::TempDir dir;
  const fs::path cue = dir.path() / "odd.cue";
  std::ofstream(cue) << "FILE \"odd.bin\" BINARY\n"
                        "  TRACK 01 MODE1/2352\n    INDEX 01 01:00:12\n"
                        "  TRACK 02 AUDIO\n    INDEX 01 00:00:38\n";
  {
    std::ofstream bin(dir.path() / "odd.bin", std::ios::binary);
    const std::vector<char> sector(2352, 7);
    for (int i = 0; i < 40; ++i)
      bin.write(sector.data(), static_cast<std::streamsize>(sector.size()));
  }
  const auto r = RunCli(dir.path(),
                        {"--cd-image", cue, "rip", "--drive", "0", "--output", dir.path() / "wav"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(
      Contains(r.err, cue.string() + ": line 5: INDEX 01 00:00:38 lies before the INDEX of line 3"))
      << r.err;
  EXPECT_FALSE(fs::exists(dir.path() / "wav"));
}

TEST(TruncatedImage, ACueSheetWithoutItsBinIsRefusedAtStart) {
  testing_support::TempDir dir;
  const std::string cue = testing_support::MakeCdImage(dir.path(), {{true, 75}});
  fs::remove(kit::CueDataFilePath(cue));
  const auto r = RunCli(dir.path(), {"--cd-image", cue, "drives"});
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(Contains(r.err, fs::path(cue).filename().string()) ||
              Contains(r.err, fs::path(kit::CueDataFilePath(cue)).filename().string()))
      << r.err;
}

}  // namespace
