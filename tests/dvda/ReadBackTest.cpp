// SPDX-License-Identifier: GPL-3.0-or-later
// The file set reader: what the engine authors reads back sample-exact, and damage anywhere in
// the information files or the packs is found and named.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dvda/ReadBackFixture.h"
#include "dvda/WavFixture.h"
#include "dvda/read/Verification.h"

namespace dvda {
namespace {

namespace fs = std::filesystem;
using test::GroupSizes;
using test::ScratchDir;
using test::WavSpec;

// The pack layout of 44.1 kHz 16-bit stereo: 1984 audio bytes in the first pack (after 64 bytes
// of headers), 2000 in every other (after 48), each 16-bit sample stored big-endian.
uint64_t StoredOffset(uint64_t audioByte) {
  const uint64_t pack = audioByte < 1984 ? 0 : 1 + (audioByte - 1984) / 2000;
  const uint64_t inPayload = pack == 0 ? audioByte : (audioByte - 1984) % 2000;
  return pack * 2048 + (pack == 0 ? 64 : 48) + (inPayload ^ 1);
}

void FlipByte(const std::string& path, uint64_t offset, uint8_t mask = 0x01) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekg(static_cast<std::streamoff>(offset));
  char c = 0;
  f.read(&c, 1);
  c = static_cast<char>(c ^ mask);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(&c, 1);
}

void ExpectReadsBackExactly(const test::AuthoredSet& authored) {
  std::string error;
  auto set = test::OpenSet(authored.directory, &error);
  ASSERT_TRUE(set) << error;
  EXPECT_TRUE(set->Problems().empty()) << set->Problems().front();
  ASSERT_EQ(set->TitleSets().size(), authored.audio.size());
  const auto audio = test::ReadAllAudio(*set, &error);
  ASSERT_TRUE(error.empty()) << error;
  for (size_t g = 0; g < authored.audio.size(); ++g) {
    ASSERT_EQ(audio[g].size(), authored.audio[g].size()) << "group " << g + 1;
    for (size_t t = 0; t < authored.audio[g].size(); ++t)
      EXPECT_TRUE(audio[g][t] == authored.audio[g][t]) << "group " << g + 1 << " track " << t + 1;
  }
  const Verification v = VerifyAgainstWavs(*set, authored.wavs);
  EXPECT_TRUE(v.AllIdentical()) << v.error;
}

// Frame counts (4 bytes each) around the first pack's 496 frames and the next packs' 500.
TEST(ReadBack, TracksOfEveryShapeReadBackExactly) {
  struct Case {
    const char* what;
    GroupSizes bytes;
  };
  std::vector<uint64_t> ninetyNine;
  for (uint64_t t = 0; t < 99; ++t) ninetyNine.push_back(4 * ((t * 37) % 700));
  GroupSizes nineGroups;
  for (uint64_t g = 0; g < 9; ++g) nineGroups.push_back({4 * (g * 211 + 1), 4 * (g * 53)});
  const Case cases[] = {
      {"odd and small tracks", {{4, 12, 1980, 1984, 1988, 3980, 3984, 3988, 4 * 12345}}},
      {"tracks shorter than a pack", {{40, 400, 1000, 4, 8}}},
      {"0-byte tracks first, between and last", {{0, 400, 0, 0, 8000, 0}}},
      {"a group of 0-byte tracks only", {{0}, {0, 0}}},
      {"audio ending exactly at a pack's end", {{1984}, {1984 + 2000 * 3}}},
      {"99 tracks", {ninetyNine}},
      {"9 groups", nineGroups},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const test::AuthoredSet authored = test::AuthorSet(dir, c.bytes);
    ASSERT_FALSE(authored.directory.empty());
    ExpectReadsBackExactly(authored);
  }
}

// Above 90 kHz a track's duration in 90 kHz ticks leaves two or three frame counts, and nothing
// else on the disc says where inside a pack a track ends: its start time is its first pack's,
// and the packs' time stamps and pointers follow from the pack layout alone. The reader says by
// how much the tables leave each track's end open, every end it calls exact is, the others lie
// within what it says, and the tracks together are exact.
TEST(ReadBack, TrackEndsAboveNinetyKilohertzAreExactOrSaidToBeOpen) {
  uint64_t openEnds = 0;
  for (const uint32_t rate : {88200u, 96000u, 176400u, 192000u}) {
    SCOPED_TRACE(std::to_string(rate) + " Hz");
    const WavSpec format{2, rate, 24};
    const uint64_t frameBytes = 6;
    std::vector<uint64_t> frames{rate / 10 + 1, rate / 7 + 3, 1, 3, rate / 9 + 2,
                                 rate / 11,     rate / 13 + 5};
    GroupSizes bytes{{}};
    for (uint64_t f : frames) bytes[0].push_back(f * frameBytes);
    ScratchDir dir;
    const test::AuthoredSet authored = test::AuthorSet(dir, bytes, format);
    ASSERT_FALSE(authored.directory.empty());
    std::string error;
    auto set = test::OpenSet(authored.directory, &error);
    ASSERT_TRUE(set) << error;
    EXPECT_TRUE(set->Problems().empty()) << set->Problems().front();
    const auto audio = test::ReadAllAudio(*set, &error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_EQ(audio[0].size(), frames.size());
    std::vector<uint8_t> all, readAll;
    uint64_t end = 0, readEnd = 0;
    for (size_t t = 0; t < frames.size(); ++t) {
      end += frames[t];
      readEnd += audio[0][t].size() / frameBytes;
      const uint64_t spread = set->TitleSets()[0].tracks[t].endSpread_frames;
      const uint64_t off = end > readEnd ? end - readEnd : readEnd - end;
      EXPECT_LE(off, spread) << "track " << t + 1;
      if (rate < 90000) {
        EXPECT_EQ(spread, 0u) << "track " << t + 1;
      }
      openEnds += spread > 0 ? 1 : 0;
      all.insert(all.end(), authored.audio[0][t].begin(), authored.audio[0][t].end());
      readAll.insert(readAll.end(), audio[0][t].begin(), audio[0][t].end());
    }
    EXPECT_TRUE(readAll == all) << readAll.size() << " bytes read, " << all.size() << " written";
  }
  // The table reaches ends that the tables leave open.
  EXPECT_GT(openEnds, 0u);
}

// A title set of more than 524,272 packs continues in ATS_01_2.AOB. The first track is 1 GB of
// silence from a sparse WAV; the second starts two packs before the split and ends after it.
TEST(ReadBack, TitleSetSplitOverTwoAudioObjectFiles) {
  ScratchDir dir;
  const uint64_t silence = 1984 + 2000ull * 524269 + 1000;
  test::WriteSparseWav(dir / "silence.wav", silence);
  const std::vector<uint8_t> tail = test::PatternAudio(8000, 5);
  test::WriteWav(dir / "tail.wav", tail);
  AuthoringJob job;
  ASSERT_EQ(job.AddTrack(1, dir / "silence.wav"), 0);
  ASSERT_EQ(job.AddTrack(1, dir / "tail.wav"), 0);
  fs::create_directory(dir / "set");
  ASSERT_EQ(job.CreateDVDAudio(dir / "set"), 0) << job.FailureText();
  ASSERT_TRUE(fs::exists(dir / "set/AUDIO_TS/ATS_01_2.AOB"));

  std::string error;
  auto set = test::OpenSet(dir / "set", &error);
  ASSERT_TRUE(set) << error;
  EXPECT_TRUE(set->Problems().empty()) << set->Problems().front();
  const std::vector<std::vector<std::string>> wavs{{dir / "silence.wav", dir / "tail.wav"}};
  Verification v = VerifyAgainstWavs(*set, wavs);
  EXPECT_TRUE(v.AllIdentical()) << v.error;

  // A flipped byte of the tail in the second file is found at its place.
  const uint64_t tailByte = 7000;
  const uint64_t stored = StoredOffset(silence + tailByte) - 524272ull * 2048;
  FlipByte(dir / "set/AUDIO_TS/ATS_01_2.AOB", stored);
  v = VerifyAgainstWavs(*set, wavs);
  ASSERT_TRUE(v.error.empty()) << v.error;
  ASSERT_NE(v.FirstDifferent(), nullptr);
  EXPECT_EQ(v.FirstDifferent()->track, 2u);
  EXPECT_EQ(v.FirstDifferent()->firstDifference_bytes, tailByte);
}

TEST(ReadBack, VerifyFindsOneFlippedAudioByteAnywhere) {
  const GroupSizes sizes{{3000, 10000, 40}, {20000}};
  struct Case {
    const char* what;
    uint32_t group, track;
    uint64_t byte;  // within the track
  };
  const Case cases[] = {
      {"the first byte of the disc", 1, 1, 0},
      {"the last byte of a track, inside a pack", 1, 1, 2999},
      {"the first byte of a track that begins inside a pack", 1, 2, 0},
      {"a byte in the second byte of a sample", 1, 2, 4001},
      {"the last byte of a short track", 1, 3, 39},
      {"the last byte before the filler", 2, 1, 19999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const test::AuthoredSet authored = test::AuthorSet(dir, sizes);
    ASSERT_FALSE(authored.directory.empty());
    uint64_t offset = c.byte;
    for (uint32_t t = 1; t < c.track; ++t) offset += sizes[c.group - 1][t - 1];
    FlipByte(authored.directory + "/AUDIO_TS/ATS_0" + std::to_string(c.group) + "_1.AOB",
             StoredOffset(offset), 0x80);
    std::string error;
    auto set = test::OpenSet(authored.directory, &error);
    ASSERT_TRUE(set) << error;
    const Verification v = VerifyAgainstWavs(*set, authored.wavs);
    ASSERT_TRUE(v.error.empty()) << v.error;
    ASSERT_EQ(v.tracks.size(), 4u);
    for (const TrackVerdict& verdict : v.tracks) {
      const bool flipped = verdict.group == c.group && verdict.track == c.track;
      EXPECT_EQ(verdict.identical, !flipped) << verdict.group << "-" << verdict.track;
      if (flipped) {
        EXPECT_EQ(verdict.firstDifference_bytes, c.byte);
      }
    }
  }
}

// Every information file is checked whole: a byte changed anywhere, a backup that differs, a
// file of the wrong size or missing is reported with the file and the sector.
TEST(ReadBack, DamagedInformationFilesAreFoundAndNamed) {
  struct Case {
    const char* file;
    long offset;       // byte flipped; -1: the file is cut short by one sector; -2: removed
    const char* said;  // in the problem or the error
  };
  const Case cases[] = {
      {"AUDIO_TS.IFO", 0x0000, "AUDIO_TS.IFO, sector 0, signature"},
      {"AUDIO_TS.IFO", 0x080E, "AUDIO_TS.IFO, sector 1, title set table, title set 1 first sector"},
      {"AUDIO_TS.IFO", 0x17FF, "AUDIO_TS.IFO, sector 2"},
      {"AUDIO_TS.BUP", 0x0100, "AUDIO_TS.BUP, sector 0, unused bytes: differs from AUDIO_TS.IFO"},
      {"ATS_01_0.IFO", 0x0813, "ATS_01_0.IFO, sector 1, track count"},
      {"ATS_01_0.IFO", 0x0820 + 20 + 13, "ATS_01_0.IFO, sector 1, track 2 duration"},
      {"ATS_01_0.IFO", 0x0820 + 60 + 12 + 7, "ATS_01_0.IFO, sector 1, track 2 first pack"},
      {"ATS_01_0.IFO", 0x0C00, "ATS_01_0.IFO, sector 1, unused bytes"},
      {"ATS_02_0.BUP", 0x0010, "ATS_02_0.BUP, sector 0"},
      {"AUDIO_PP.IFO", 16384 * 5 + 0x10 + 52 + 43,
       "AUDIO_PP.IFO, sector 40, copy 6, entry 2 first sector"},
      {"AUDIO_PP.IFO", -1, "AUDIO_PP.IFO, size"},
      {"ATS_01_1.AOB", -1, "ATS_01_1.AOB, size"},
      {"ATS_02_1.AOB", -2, "ATS_02_1.AOB: no such file"},
      {"ATS_01_0.IFO", -2, "ATS_01_0.IFO: no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.offset));
    ScratchDir dir;
    const test::AuthoredSet authored = test::AuthorSet(dir, {{3000, 10000, 40}, {20000}});
    ASSERT_FALSE(authored.directory.empty());
    const std::string path = authored.directory + "/AUDIO_TS/" + c.file;
    if (c.offset >= 0)
      FlipByte(path, static_cast<uint64_t>(c.offset));
    else if (c.offset == -1)
      fs::resize_file(path, fs::file_size(path) - 2048);
    else
      fs::remove(path);
    std::string error;
    auto set = test::OpenSet(authored.directory, &error);
    std::string said = error;
    if (set) {
      ASSERT_FALSE(set->Problems().empty());
      said = set->Problems().front();
      const Verification v = VerifyAgainstWavs(*set, authored.wavs);
      EXPECT_FALSE(v.AllIdentical());
      EXPECT_EQ(v.error, said);
    }
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
}

// Every pack is checked as it is read: a damaged header stops the reading with the file, the
// sector and the field.
TEST(ReadBack, DamagedPacksAreFoundAndNamed) {
  struct Case {
    uint64_t offset;  // in ATS_01_1.AOB
    uint8_t mask;
    const char* said;
  };
  const Case cases[] = {
      {2048 * 3 + 0, 0xFF, "sector 3 (pack 3 of title set 1), pack start code"},
      {2048 * 2 + 4, 0x40, "sector 2 (pack 2 of title set 1), system clock reference markers"},
      // A clock far ahead in pack 3 makes pack 4's look backwards.
      {2048 * 3 + 5, 0x01, "sector 4 (pack 4 of title set 1), system clock reference:"},
      {2048 * 0 + 14 + 8, 0x01, "sector 0 (pack 0 of title set 1), system header"},
      {2048 * 4 + 17, 0x01, "sector 4 (pack 4 of title set 1), PES stream id"},
      {2048 * 4 + 14 + 12, 0x02, "sector 4 (pack 4 of title set 1), presentation time stamp:"},
      {2048 * 1 + 29, 0x01, "sector 1 (pack 1 of title set 1), LPCM continuity counter"},
      {2048 * 1 + 28 + 3, 0x10, "sector 1 (pack 1 of title set 1), LPCM header length"},
      {2048 * 1 + 28 + 5, 0x01, "sector 1 (pack 1 of title set 1), LPCM first access unit pointer"},
      {2048 * 1 + 28 + 8, 0x10, "sector 1 (pack 1 of title set 1), LPCM audio format"},
      {2048 * 1 + 28 + 12 + 2, 0x01, "sector 1 (pack 1 of title set 1), LPCM stuffing"},
      {2048 * 15 + 2047, 0x01, "sector 15 (pack 15 of title set 1), padding packet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    ScratchDir dir;
    // 30000 bytes fill packs 0..14 and 16 bytes of pack 15; the rest of it is filler.
    const test::AuthoredSet authored = test::AuthorSet(dir, {{10000, 19984 - 10000 + 10016}});
    ASSERT_FALSE(authored.directory.empty());
    FlipByte(authored.directory + "/AUDIO_TS/ATS_01_1.AOB", c.offset, c.mask);
    std::string error;
    auto set = test::OpenSet(authored.directory, &error);
    ASSERT_TRUE(set) << error;
    ASSERT_TRUE(set->Problems().empty()) << set->Problems().front();
    const std::string found = CheckAllAudio(*set);
    EXPECT_NE(found.find(std::string("ATS_01_1.AOB, ") + c.said), std::string::npos) << found;
    const Verification v = VerifyAgainstWavs(*set, authored.wavs);
    EXPECT_EQ(v.error, found);
  }
}

// Tables that give less audio than the packs hold (those of a shorter track over the packs of a
// longer one): the reader says so rather than cutting the tracks wrongly.
TEST(ReadBack, DurationsThatDisagreeWithThePackedAudioAreReported) {
  struct Case {
    uint64_t tables_bytes, audio_bytes;
    const char* said;
  };
  const Case cases[] = {
      {4000, 8000, "the tables give 3 packs"},
      {4000, 4100, "audio after the last track: 104 more bytes, not zero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.audio_bytes);
    ScratchDir tablesDir, audioDir;
    const test::AuthoredSet tables = test::AuthorSet(tablesDir, {{c.tables_bytes}});
    const test::AuthoredSet audio = test::AuthorSet(audioDir, {{c.audio_bytes}});
    ASSERT_FALSE(tables.directory.empty());
    ASSERT_FALSE(audio.directory.empty());
    for (const char* name :
         {"AUDIO_PP.IFO", "AUDIO_TS.IFO", "AUDIO_TS.BUP", "ATS_01_0.IFO", "ATS_01_0.BUP"})
      fs::copy_file(tables.directory + "/AUDIO_TS/" + name, audio.directory + "/AUDIO_TS/" + name,
                    fs::copy_options::overwrite_existing);
    std::string error;
    auto set = test::OpenSet(audio.directory, &error);
    ASSERT_TRUE(set) << error;
    std::string said = set->Problems().empty() ? CheckAllAudio(*set) : set->Problems().front();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
}

TEST(ReadBack, SourcesThatHoldNoFileSetAreRefusedClearly) {
  ScratchDir dir;
  fs::create_directories(dir / "fifo/AUDIO_TS");
  ASSERT_EQ(::mkfifo((dir / "fifo/AUDIO_TS/AUDIO_TS.IFO").c_str(), 0600), 0);
  fs::create_directories(dir / "empty");
  test::WriteBytes(dir / "notes.iso", std::vector<uint8_t>(300 * 2048, 'x'));
  struct Case {
    std::string path;
    const char* said;
  };
  const Case cases[] = {
      {dir / "fifo", "AUDIO_TS.IFO: not a regular file"},
      {dir / "empty", "holds no AUDIO_TS directory"},
      {dir / "notes.iso", "holds no UDF file system"},
      {dir / "missing", "No such file or directory"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(test::OpenSet(c.path, &error)) << c.path;
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace dvda
