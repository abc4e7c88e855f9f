// SPDX-License-Identifier: GPL-3.0-or-later
// The one check of the user's audio files: an album's CUE sheet becomes its tracks, a group takes
// one format, each refusal comes with its plain line, and the user's files are never deleted.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compilation/AddFiles.h"
#include "compilation/Compilation.h"
#include "compilation/TrackCheck.h"
#include "dvda/WavFixture.h"

namespace compilation {
namespace {

namespace fs = std::filesystem;
using dvda::test::ScratchDir;

void WriteText(const std::string& path, const std::string& text) {
  dvda::test::WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// 10 s of 44.1 kHz 16-bit stereo: 441,000 frames, 750 CD frames.
std::string AlbumWav(const ScratchDir& dir) {
  dvda::test::WriteSparseWav(dir / "album.wav", 441000 * 4);
  return dir / "album.wav";
}

TEST(TrackCheck, AnAlbumsCueSheetGivesItsTracks) {
  ScratchDir dir;
  AlbumWav(dir);
  // A byte-order mark, CRLF lines, a gap (INDEX 00) that stays with the track before.
  WriteText(dir / "album.cue",
            "\xEF\xBB\xBFPERFORMER \"The Band\"\r\nTITLE \"The Album\"\r\n"
            "FILE \"album.wav\" WAVE\r\n"
            "  TRACK 01 AUDIO\r\n    TITLE \"One\"\r\n    INDEX 01 00:00:00\r\n"
            "  TRACK 02 AUDIO\r\n    TITLE \"Two\"\r\n    PERFORMER \"Guest\"\r\n"
            "    INDEX 00 00:02:00\r\n    INDEX 01 00:03:00\r\n"
            "  TRACK 03 AUDIO\r\n    INDEX 01 00:07:37\r\n");
  std::vector<TrackFile> records;
  ASSERT_EQ(ReadTrackInput(dir / "album.cue", Audience::Desktop, &records), std::nullopt);
  ASSERT_EQ(records.size(), 3u);
  const uint64_t starts[] = {0, 3 * 75 * 588, (7 * 75 + 37) * 588, 441000};
  const char* titles[] = {"One", "Two", ""};
  const char* artists[] = {"The Band", "Guest", "The Band"};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].number, i + 1);
    EXPECT_EQ(records[i].path, dir / "album.wav");
    EXPECT_EQ(records[i].range, (dvda::FrameRange{starts[i], starts[i + 1] - starts[i]}));
    EXPECT_EQ(records[i].size, (starts[i + 1] - starts[i]) * 4);
    EXPECT_EQ(records[i].tags.title, titles[i]);
    EXPECT_EQ(records[i].tags.artist, artists[i]);
    EXPECT_EQ(records[i].cueSheet, dir / "album.cue");
    EXPECT_EQ(records[i].albumTitle, "The Album");
    EXPECT_TRUE(records[i].userFile);
  }
  EXPECT_EQ(TrackLabel(records[1]), "album.wav #2: Two (Guest)");
}

// A new group that starts with an album's CUE sheet is named by the album's title, as a ripped
// CD's group is by its CD-Text; files added to a group leave its name alone.
TEST(TrackCheck, AGroupStartedByAnAlbumsCueSheetTakesTheAlbumsTitle) {
  ScratchDir dir;
  AlbumWav(dir);
  WriteText(dir / "album.cue",
            "TITLE \"The Album\"\nFILE \"album.wav\" WAVE\n  TRACK 01 AUDIO\n"
            "    INDEX 01 00:00:00\n");
  dvda::test::WriteWav(dir / "single.wav", dvda::test::PatternAudio(4 * 4410));
  Compilation c;
  ASSERT_FALSE(AddAudioFiles(c, std::nullopt, {dir / "album.cue"}).refusal);
  ASSERT_FALSE(AddAudioFiles(c, 0, {dir / "single.wav"}).refusal);
  ASSERT_FALSE(AddAudioFiles(c, std::nullopt, {dir / "single.wav", dir / "album.cue"}).refusal);
  ASSERT_FALSE(AddAudioFiles(c, 1, {dir / "album.cue"}).refusal);
  ASSERT_EQ(c.groupCount(), 2u);
  EXPECT_EQ(c.group(0).albumTitle, "The Album");
  EXPECT_EQ(c.tracks(0).size(), 2u);
  EXPECT_EQ(c.group(1).albumTitle, "");
  EXPECT_EQ(c.tracks(1).size(), 3u);
}

TEST(TrackCheck, CueSheetsThatCannotBeAnAlbumAreRefused) {
  const std::string head = "FILE \"album.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
  struct Case {
    const char* name;
    std::string sheet;
    std::string says;
  };
  const Case cases[] = {
      {"two files", head + "FILE \"b.wav\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:05:00\n",
       "line 4: a second FILE, but the sheet must name one file for the whole album"},
      {"a track without INDEX 01", head + "  TRACK 02 AUDIO\n", "track 2 has no INDEX 01"},
      {"times running backwards", head + "  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n",
       "line 5: INDEX 01 does not come after the track before"},
      {"a track after the end of the file", head + "  TRACK 02 AUDIO\n    INDEX 01 00:10:00\n",
       "track 2 begins or ends beyond the end of album.wav"},
      {"a data track", "FILE \"album.wav\" BINARY\n  TRACK 01 MODE1/2352\n",
       "line 2: a track that is not AUDIO"},
      {"no audio file", "FILE \"gone.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
       "gone.wav: No such file or directory (named by "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    AlbumWav(dir);
    WriteText(dir / "album.cue", c.sheet);
    std::vector<TrackFile> records(1);  // what was there stays
    const auto refusal = ReadTrackInput(dir / "album.cue", Audience::CommandLine, &records);
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->text.find(c.says), std::string::npos) << refusal->text;
    EXPECT_FALSE(refusal->advice.empty());
    EXPECT_EQ(records.size(), 1u);
  }
}

// A group's format is its first track's; the refusal names both and says what to do, in the words
// of who reads it.
TEST(TrackCheck, AGroupTakesOneFormat) {
  ScratchDir dir;
  dvda::test::WriteWav(dir / "cd.wav", dvda::test::PatternAudio(400));
  dvda::test::WriteWav(dir / "hires.wav", dvda::test::PatternAudio(600), {2, 96000, 24});
  std::vector<TrackFile> records;
  const auto refusal =
      ReadGroupInputs({dir / "cd.wav", dir / "hires.wav"}, 3, Audience::Desktop, &records);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->text, dir / "hires.wav" +
                               ": 24-bit 96 kHz stereo, but group 3 is 16-bit 44.1 kHz stereo "
                               "(its first track, cd.wav)");
  EXPECT_NE(refusal->advice.find("add this file to a new group"), std::string::npos);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].format, (dvda::SourceFormat{2, 44100, 16}));
  EXPECT_EQ(records[0].container, "WAV");
  const auto cli = CheckGroupFormat(
      records,
      [&] {
        std::vector<TrackFile> more;
        ReadTrackInput(dir / "hires.wav", Audience::CommandLine, &more);
        return more.front();
      }(),
      1, Audience::CommandLine);
  ASSERT_TRUE(cli);
  EXPECT_NE(cli->advice.find("give this file a --group of its own"), std::string::npos);
}

// A compilation that owns its rips frees the user's own files without deleting them.
TEST(TrackCheck, TheUsersFilesAreNeverDeleted) {
  ScratchDir dir;
  dvda::test::WriteWav(dir / "mine.wav", dvda::test::PatternAudio(400));
  dvda::test::WriteWav(dir / "rip.wav", dvda::test::PatternAudio(400));
  std::vector<TrackFile> records;
  ASSERT_EQ(ReadTrackInput(dir / "mine.wav", Audience::Desktop, &records), std::nullopt);
  records.push_back({2, dir / "rip.wav", 400});
  {
    Compilation compilation(FileOwnership::Owned);
    ASSERT_TRUE(compilation.AppendGroup(records));
  }
  EXPECT_TRUE(fs::exists(dir / "mine.wav"));
  EXPECT_FALSE(fs::exists(dir / "rip.wav"));
}

}  // namespace
}  // namespace compilation
