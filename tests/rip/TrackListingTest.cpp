// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "rip/TrackListing.h"

namespace {

kit::TocTrack Track(uint8_t sm, uint8_t ss, uint8_t sf, uint8_t em, uint8_t es, uint8_t ef,
                    uint32_t sectors = 0) {
  kit::TocTrack t;
  t.audio = true;
  t.startMinute = sm, t.startSecond = ss, t.startFrame = sf;
  t.endMinute = em, t.endSecond = es, t.endFrame = ef;
  t.startSector = 1000;
  t.endSector = 1000 + sectors;
  t.blockSize = 2352;
  return t;
}

TEST(TrackListing, LengthsBorrowInHundredsAndSizesShowThousandsOfKilobytes) {
  struct Case {
    kit::TocTrack toc;
    const char* length;
  } lengths[] = {
      {Track(0, 2, 0, 4, 32, 37), "04:30.37"},
      {Track(0, 2, 74, 0, 5, 0), "00:02.26"},
  };
  for (const auto& c : lengths)
    EXPECT_EQ(rip::RowTexts(rip::MakeTrackInfo(0, c.toc)).length, c.length);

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
  EXPECT_EQ(rip::MakeTrackInfo(4, Track(0, 2, 0, 0, 3, 0, 75)).size, 75u * 2352);
  EXPECT_EQ(rip::MakeTrackInfo(4, Track(0, 2, 0, 0, 3, 0, 75)).trackNumber, 5u);
}

TEST(TrackListing, SummaryHasOneAndManyTrackForms) {
  rip::TrackInfo a = rip::MakeTrackInfo(0, Track(0, 2, 0, 4, 32, 37, 100));
  rip::TrackInfo b = rip::MakeTrackInfo(1, Track(4, 32, 37, 8, 0, 50, 1000));
  EXPECT_EQ(rip::SummaryText({}), "No tracks selected");
  EXPECT_EQ(rip::SummaryText({&a}), "1 Track, 04:30.37 (0 229 KB)");
  // 27037 + 20813 = 47850: 07:58.50
  EXPECT_EQ(rip::SummaryText({&a, &b}), "2 Tracks, 07:58.50 (2 526 KB)");
}

}  // namespace
