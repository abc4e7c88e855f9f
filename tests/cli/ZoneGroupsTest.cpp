// SPDX-License-Identifier: GPL-3.0-or-later
// The DVD-Video zone's groups as the command line makes them from its inputs: an album's CUE
// sheet names its group by the album's title, as a ripped CD's CD-Text names its group.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/VideoZoneOptions.h"
#include "compilation/TrackCheck.h"
#include "dvda/WavFixture.h"

namespace {

TEST(ZoneGroups, AnAlbumsCueSheetNamesItsGroupByTheAlbumsTitle) {
  dvda::test::ScratchDir dir;
  dvda::test::WriteWav(dir / "album.wav", dvda::test::PatternAudio(4 * 44100 * 2));
  dvda::test::WriteWav(dir / "single.wav", dvda::test::PatternAudio(4 * 4410));
  std::ofstream(dir / "album.cue")
      << "PERFORMER \"A band\"\nTITLE \"An album\"\nFILE \"album.wav\" WAVE\n  TRACK 01 AUDIO\n"
         "    TITLE \"First\"\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n";
  std::ofstream(dir / "untitled.cue")
      << "FILE \"album.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
  struct Case {
    std::vector<std::string> files;
    std::string name;  // of the group
    std::vector<std::string> trackNames;
  };
  const Case cases[] = {
      {{dir / "album.cue"}, "An album", {"First", ""}},
      {{dir / "album.cue", dir / "single.wav"}, "An album", {"First", "", ""}},
      {{dir / "single.wav", dir / "album.cue"}, "", {"", "First", ""}},
      {{dir / "untitled.cue"}, "", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.files.front() + (c.files.size() > 1 ? " ..." : ""));
    std::vector<compilation::TrackFile> records;
    const auto refusal =
        compilation::ReadGroupInputs(c.files, 1, compilation::Audience::CommandLine, &records);
    ASSERT_FALSE(refusal) << refusal->text;
    const std::vector<dvdv::ZoneGroup> zone = cli::ZoneGroupsOf({records});
    ASSERT_EQ(zone.size(), 1u);
    EXPECT_EQ(zone[0].name, c.name);
    ASSERT_EQ(zone[0].tracks.size(), c.trackNames.size());
    for (size_t t = 0; t < c.trackNames.size(); ++t)
      EXPECT_EQ(zone[0].tracks[t].name, c.trackNames[t]) << "track " << t + 1;
  }
}

}  // namespace
