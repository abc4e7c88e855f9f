// SPDX-License-Identifier: GPL-3.0-or-later
// A group's names and rip log stay with its tracks when groups go, and the log goes with them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "compilation/Compilation.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

TEST(GroupInfo, NamesAndLogsMoveWithTheirGroupsAndTheLogGoesWithIt) {
  testing_support::TempDir dir;
  compilation::Compilation c;
  for (int g = 0; g < 3; ++g) {
    const std::string n = std::to_string(g);
    const fs::path wav = dir.path() / (n + ".wav"), log = dir.path() / (n + ".log");
    std::ofstream(wav) << "x";
    std::ofstream(log) << "log " << n;
    compilation::TrackFile track{1, wav.string(), 1};
    track.silenced_sectors = g == 2 ? 7 : 0;
    ASSERT_TRUE(c.AppendGroup({&track, 1}, {"Album " + n, "Artist " + n, log.string()}));
  }
  EXPECT_TRUE(c.AnyDamaged());
  ASSERT_TRUE(c.RemoveGroup(1));
  EXPECT_FALSE(fs::exists(dir.path() / "1.log"));
  EXPECT_EQ(c.group(0).albumTitle, "Album 0");
  EXPECT_EQ(c.group(1).albumTitle, "Album 2");
  EXPECT_EQ(c.group(1).ripLog, (dir.path() / "2.log").string());
  EXPECT_EQ(c.group(2), compilation::GroupInfo{});  // a free slot
  ASSERT_TRUE(c.RemoveGroup(1));
  EXPECT_FALSE(c.AnyDamaged());
  c.Clear();
  EXPECT_FALSE(fs::exists(dir.path() / "0.log"));

  // Borrowed files (the command line's) stay, logs too.
  compilation::Compilation borrowed(compilation::FileOwnership::Borrowed);
  const fs::path log = dir.path() / "kept.log";
  std::ofstream(log) << "kept";
  compilation::TrackFile track{1, (dir.path() / "none.wav").string(), 1};
  ASSERT_TRUE(borrowed.AppendGroup({&track, 1}, {"", "", log.string()}));
  borrowed.Clear();
  EXPECT_TRUE(fs::exists(log));
}

}  // namespace
