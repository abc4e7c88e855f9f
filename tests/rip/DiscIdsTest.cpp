// SPDX-License-Identifier: GPL-3.0-or-later
// The disc IDs from a table of contents: the freedb ID against its published definition
// worked out here by hand, and a CD-Extra counted up to the end of its audio session (the data
// session's start minus 11,400 sectors), as libdiscid's own reader does.

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "rip/DiscIds.h"

namespace {

struct Track {
  bool audio;
  std::uint32_t start, end;
};

kit::TocInformation Toc(const std::vector<Track>& tracks) {
  kit::TocInformation toc;
  toc.firstTrack = 1;
  toc.lastTrack = static_cast<std::uint8_t>(tracks.size());
  toc.trackCount = static_cast<std::uint32_t>(tracks.size());
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    toc.tracks[i].number = static_cast<std::uint8_t>(i + 1);
    toc.tracks[i].audio = tracks[i].audio;
    toc.tracks[i].startSector = tracks[i].start;
    toc.tracks[i].endSector = tracks[i].end;
  }
  return toc;
}

// freedb: the digit sums of the tracks' start seconds (lead-in counted), the disc's length in
// seconds from the first track, and the track count.
std::string Freedb(const std::vector<std::uint32_t>& starts, std::uint32_t leadOut) {
  std::uint32_t n = 0;
  for (std::uint32_t s : starts)
    for (std::uint32_t seconds = (s + 150) / 75; seconds > 0; seconds /= 10) n += seconds % 10;
  const std::uint32_t length = (leadOut + 150) / 75 - (starts[0] + 150) / 75;
  char text[16];
  std::snprintf(text, sizeof text, "%08x",
                (n % 255) << 24 | length << 8 | static_cast<std::uint32_t>(starts.size()));
  return text;
}

TEST(DiscIds, AudioDiscAndCdExtra) {
  const auto audio = rip::ComputeDiscIds(Toc({{true, 0, 14999}, {true, 15000, 33749}}));
  EXPECT_EQ(audio.leadOut, 33750u);
  EXPECT_EQ(audio.tracks, 2u);
  EXPECT_EQ(audio.freedb, Freedb({0, 15000}, 33750));
  EXPECT_EQ(audio.musicBrainz.size(), 28u);
  // AccurateRip: starts plus the lead-out; each start (0 counting as 1) times its number plus
  // the lead-out times the count + 1.
  EXPECT_EQ(audio.accurateRip1, 0u + 15000u + 33750u);
  EXPECT_EQ(audio.accurateRip2, 1u * 1u + 15000u * 2u + 33750u * 3u);

  // The same audio followed by a data session: the audio tracks' table as it reads, the last
  // ending 11,400 sectors before the data track.
  const auto extra = rip::ComputeDiscIds(
      Toc({{true, 0, 14999}, {true, 15000, 33749}, {false, 33750 + 11400, 40000}}));
  EXPECT_EQ(extra.leadOut, 33750u);
  EXPECT_EQ(extra.tracks, 2u);
  EXPECT_EQ(extra.freedb, audio.freedb);
  EXPECT_EQ(extra.musicBrainz, audio.musicBrainz);
  EXPECT_EQ(extra.AccurateRipName(), audio.AccurateRipName());
}

}  // namespace
