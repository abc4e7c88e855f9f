// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "rip/TrackListing.h"

namespace {

// An audio track of `sectors` sectors from `first` on, its times as the kit gives them: the
// disc's absolute time (two seconds of lead-in) of its first and last sector.
kit::TocTrack Track(uint32_t first, uint32_t sectors) {
  kit::TocTrack t;
  t.audio = true;
  t.startSector = first;
  t.endSector = first + sectors - 1;
  auto msf = [](uint32_t sector, uint8_t* m, uint8_t* s, uint8_t* f) {
    const uint32_t absolute = sector + 150;
    *m = static_cast<uint8_t>(absolute / 4500);
    *s = static_cast<uint8_t>(absolute / 75 % 60);
    *f = static_cast<uint8_t>(absolute % 75);
  };
  msf(t.startSector, &t.startMinute, &t.startSecond, &t.startFrame);
  msf(t.endSector, &t.endMinute, &t.endSecond, &t.endFrame);
  t.blockSize = 2352;
  return t;
}

TEST(TrackListing, TimesShowHundredthsAndLengthsCountEverySector) {
  struct Case {
    kit::TocTrack toc;
    const char *start, *stop, *length;
  } cases[] = {
      {Track(0, 600), "00:02.00", "00:09.98", "00:08.00"},  // 8 s, not 7.74
      {Track(0, 75), "00:02.00", "00:02.98", "00:01.00"},
      {Track(1000, 1), "00:15.33", "00:15.33", "00:00.01"},  // frame 25 of second 15
      {Track(20'000, 20'287), "04:28.66", "08:59.14", "04:30.49"},
  };
  for (const auto& c : cases) {
    const rip::TrackRowTexts row = rip::RowTexts(rip::MakeTrackInfo(0, c.toc));
    EXPECT_EQ(row.start, c.start) << c.length;
    EXPECT_EQ(row.stop, c.stop) << c.length;
    EXPECT_EQ(row.length, c.length);
  }

  struct SizeCase {
    uint32_t bytes;
    const char* text;
  } sizes[] = {
      {22 * 1024000 + 968 * 1024, "22 968 KB"},
      {512 * 1024, "0 512 KB"},
      {51 * 1024000 + 679 * 1024, "51 679 KB"},
  };
  for (const auto& c : sizes) EXPECT_EQ(rip::SizeText(c.bytes), c.text);

  // The size leaves the end sector out: (end - start) x block size.
  EXPECT_EQ(rip::MakeTrackInfo(4, Track(0, 76)).size, 75u * 2352);
  EXPECT_EQ(rip::MakeTrackInfo(4, Track(0, 76)).trackNumber, 5u);
}

TEST(TrackListing, SummaryHasOneAndManyTrackFormsAndAddsTheFrames) {
  EXPECT_EQ(rip::SummaryText({}), "No tracks selected");
  const rip::TrackInfo one = rip::MakeTrackInfo(0, Track(0, 600));
  EXPECT_EQ(rip::SummaryText({&one}), "1 Track, 00:08.00 (1 375 KB)");
  // Five tracks of 7 s: 00:35.00, not 00:33.70.
  std::vector<rip::TrackInfo> five;
  for (uint32_t p = 0; p < 5; ++p) five.push_back(rip::MakeTrackInfo(p, Track(p * 525, 525)));
  std::vector<const rip::TrackInfo*> all;
  for (const auto& t : five) all.push_back(&t);
  EXPECT_EQ(rip::SummaryText(all), "5 Tracks, 00:35.00 (6 017 KB)");
  // One frame each: three frames are 00:00.04 together, though each alone shows 00:00.01.
  const rip::TrackInfo a = rip::MakeTrackInfo(0, Track(0, 1)),
                       b = rip::MakeTrackInfo(1, Track(1, 1)),
                       c = rip::MakeTrackInfo(2, Track(2, 1));
  EXPECT_EQ(rip::SummaryText({&a, &b, &c}), "3 Tracks, 00:00.04 (0 000 KB)");
}

}  // namespace
