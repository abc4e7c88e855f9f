// SPDX-License-Identifier: GPL-3.0-or-later
// The default rip log's name: rips that end at the same moment in one folder each get a log of
// their own, none replaced.

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "rip/RipLog.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

namespace {

TEST(RipLog, RipsEndingTogetherInOneFolderEachWriteALogOfTheirOwn) {
  constexpr int kRips = 8;
  // Several rounds, each in a folder of its own: one round of threads may not overlap.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    testing_support::TempDir dir;
    const std::string folder = dir.path().string();
    std::vector<std::string> paths(kRips), errors(kRips);
    std::barrier start(kRips);
    {
      std::vector<std::jthread> rips;
      for (int i = 0; i < kRips; ++i)
        rips.emplace_back([&, i] {
          start.arrive_and_wait();
          paths[i] = rip::WriteNewRipLog(folder, "log of rip " + std::to_string(i), &errors[i]);
        });
    }
    std::set<std::string> names;
    for (int i = 0; i < kRips; ++i) {
      ASSERT_FALSE(paths[i].empty()) << errors[i];
      EXPECT_EQ(testing_support::ReadText(paths[i]), "log of rip " + std::to_string(i));
      names.insert(std::filesystem::path(paths[i]).filename().string());
    }
    std::set<std::string> expected{"rip.log"};
    for (int n = 2; n <= kRips; ++n) expected.insert("rip-" + std::to_string(n) + ".log");
    EXPECT_EQ(names, expected);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), kRips)
        << "nothing else stays in the folder";
  }
}

}  // namespace
