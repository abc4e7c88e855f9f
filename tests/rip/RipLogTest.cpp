// SPDX-License-Identifier: GPL-3.0-or-later
// The rip log's words for counts of one, and its default name: rips that end at the same moment
// in one folder each get a log of their own, none replaced.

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

// Each case's expected pieces run on to the comma or newline after the noun, so "1 times," or "1
// sectors" cannot pass for the singular.
TEST(RipLog, CountsOfOneAreSingular) {
  struct Case {
    std::int32_t offset_samples;
    std::uint32_t sectorReads, track_sectors;
    std::vector<const char*> says;
  } cases[] = {
      {1, 1, 1, {"Read offset correction: +1 sample\n", "is read 1 time,", ", 1 sector\n"}},
      {-30,
       10,
       75,
       {"Read offset correction: -30 samples\n", "is read 10 times,", ", 75 sectors\n"}},
      {0, 2, 2, {"Read offset correction: 0 samples\n", "is read 2 times,", ", 2 sectors\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset_samples);
    rip::RipFacts facts;
    facts.read.readOffset_samples = c.offset_samples;
    facts.read.sectorReads = c.sectorReads;
    facts.toc.trackCount = 1;
    // The end sector is inclusive: 75 sectors run from 0 to 74. A count of 0 would wrap around, so
    // cases need at least 1.
    facts.toc.tracks[0] = {
        .number = 1, .audio = true, .startSector = 0, .endSector = c.track_sectors - 1};
    rip::TrackInfo track;
    track.trackNumber = 1;
    const std::string log = rip::RipLogText(facts, std::vector<rip::TrackInfo>{track});
    for (const char* text : c.says)
      EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
  }
}

TEST(RipLog, RipsEndingTogetherInOneFolderEachWriteALogOfTheirOwn) {
  constexpr int kRips = 8;
  // Several rounds, each in a folder of its own: one round of threads may not overlap.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    testing_support::TempDir dir;
    const std::string folder = dir.path().string();
    // Sized before the threads start, so each one writes only its own element and needs no lock.
    std::vector<std::string> paths(kRips), errors(kRips);
    std::barrier start(kRips);
    {
      // Leaving this block joins the threads, so the paths and errors are complete before they are
      // read below, and the barrier outlives its waiters.
      std::vector<std::jthread> rips;
      for (int i = 0; i < kRips; ++i)
        rips.emplace_back([&, i] {
          // Holds each thread until all eight have arrived, so that the calls compete for the same
          // names.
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
    // Which rip gets which name depends on timing, so the names are compared as a set: rip.log and
    // rip-2.log to rip-8.log.
    std::set<std::string> expected{"rip.log"};
    for (int n = 2; n <= kRips; ++n) expected.insert("rip-" + std::to_string(n) + ".log");
    EXPECT_EQ(names, expected);
    // A leftover ninth entry, such as a temporary file, would fail here though the names match.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), kRips)
        << "nothing else stays in the folder";
  }
}

}  // namespace
