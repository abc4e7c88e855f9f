// SPDX-License-Identifier: GPL-3.0-or-later
// CD images whose BIN ends early: the sectors it no longer holds are ripped as silence, each
// track's WAV keeps its full length, the rip goes on to the next track and ends in reasonable
// time. A CUE sheet whose BIN is missing is refused when the drives start, naming the file.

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

TEST(TruncatedImage, MissingSectorsAreSilenceAndTheRipGoesOn) {
  testing_support::TempDir dir;
  // Track 2 loses its last 20 sectors, track 3 lies wholly past the end (close enough to it for
  // paranoia's overlapping reads to reach back into what is there); the last track, which
  // libcdio shortens to what the BIN holds, is left out of the rip.
  constexpr std::size_t kHeld = 580;  // sectors the BIN keeps
  const std::vector<testing_support::FixtureTrack> layout = {
      {true, 300}, {true, 300}, {true, 300}, {true, 75}, {true, 75}};
  const std::string cue = testing_support::MakeCdImage(dir.path(), layout);
  const auto whole = testing_support::BinBytes(cue, 0, 900);
  fs::resize_file(kit::CueDataFilePath(cue), kHeld * 2352);
  const auto drives = RunCli(dir.path(), {"--cd-image", cue, "drives"});
  const int index = hardening::DriveIndex(drives.out, cue);
  ASSERT_GE(index, 0) << drives.out << drives.err;

  const auto started = std::chrono::steady_clock::now();
  const auto r = RunCli(dir.path(), {"--cd-image", cue, "rip", "--drive", std::to_string(index),
                                     "--tracks", "1-3", "--output", dir.path() / "wav"});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  for (std::uint32_t track = 1; std::getline(lines, line); ++track) {
    SCOPED_TRACE(line);
    const std::string path = line.substr(line.find('\t') + 1);
    const auto wav = testing_support::ReadFileBytes(path);
    ASSERT_EQ(wav.size(), 44u + 300u * 2352u);
    const std::size_t first = (track - 1) * 300ull * 2352;
    for (std::size_t i = 0; i < 300ull * 2352; ++i) {
      const std::size_t at = first + i;
      const std::uint8_t expected = at < kHeld * 2352 ? whole[at] : 0;
      if (wav[44 + i] != expected) {
        ADD_FAILURE() << "byte " << i << " of track " << track << " is " << int(wav[44 + i])
                      << ", not " << int(expected);
        break;
      }
    }
  }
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
