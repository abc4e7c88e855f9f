// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "dvda/AmgIfoWriter.h"
#include "dvda/AtsIfoWriter.h"
#include "dvda/AuthoringJob.h"
#include "dvda/SappWriter.h"
#include "dvda/WavFixture.h"

namespace dvda {
namespace {

using Bytes = std::vector<uint8_t>;
using test::ReadBytes;
using test::ScratchDir;

// Copies n bytes for a whole-slice comparison. The caller must keep offset + n within f, since
// nothing here checks it; the worked examples therefore assert the size fatally before the first
// slice.
Bytes At(const Bytes& f, size_t offset, size_t n) {
  return Bytes(f.begin() + offset, f.begin() + offset + n);
}
// Counts the bytes that are not zero outside the given ranges of [offset, length).
size_t NonZeroOutside(const Bytes& f, std::vector<std::pair<size_t, size_t>> ranges) {
  size_t count = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    bool inside = false;
    // Each pair is {offset, length}, half open, so a range ending where the next begins leaves no
    // gap. Overlapping ranges do no harm, as each byte is visited once.
    for (auto [at, n] : ranges) inside = inside || (i >= at && i < at + n);
    if (!inside && f[i] != 0) ++count;
  }
  return count;
}

// The group of two tracks of 10,000,000 and 5,000,000 bytes.
const TitleSetTracks kExampleGroup = {{585, 5102040, 0, 5000}, {5103638, 2551020, 5000, 7500}};

TEST(AtsIfo, WorkedExample) {
  const Bytes f = BuildAtsIfo(kExampleGroup, {});
  ASSERT_EQ(f.size(), 6144u);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 12), "DVDAUDIO-ATS");
  // 0x1D52 is 7506: three sectors of information file, 7501 packs (0 to 7500) and three of backup
  // make 7507 sectors, and the last one counts from 0.
  EXPECT_EQ(At(f, 0x00C, 4), (Bytes{0x00, 0x00, 0x1D, 0x52}));
  EXPECT_EQ(At(f, 0x01C, 4), (Bytes{0, 0, 0, 2}));
  EXPECT_EQ(At(f, 0x020, 2), (Bytes{0x00, 0x12}));
  EXPECT_EQ(At(f, 0x080, 4), (Bytes{0x00, 0x00, 0x07, 0xFF}));
  EXPECT_EQ(At(f, 0x0C4, 4), (Bytes{0, 0, 0, 3}));
  EXPECT_EQ(At(f, 0x0CC, 4), (Bytes{0, 0, 0, 1}));
  EXPECT_EQ(At(f, 0x100, 6), (Bytes{0x00, 0x00, 0x0F, 0x8F, 0x01, 0x00}));
  EXPECT_EQ(At(f, 0x180, 16), (Bytes{0x00, 0x00, 0x1E, 0xFF, 0xFF, 0x1E, 0x2D, 0x2D, 0x3C, 0xFF,
                                     0xFF, 0x3C, 0x4B, 0x4B, 0x00, 0x00}));
  EXPECT_EQ(At(f, 0x800, 2), (Bytes{0, 1}));
  // The table's last byte, counted from 0x800: 32 + 2 × (20 + 12) - 1 = 0x5F. The last sector
  // entry below, 12 bytes at 0x854, ends at 0x85F accordingly.
  EXPECT_EQ(At(f, 0x804, 4), (Bytes{0x00, 0x00, 0x00, 0x5F}));
  EXPECT_EQ(f[0x808], 0x81);
  EXPECT_EQ(At(f, 0x80C, 4), (Bytes{0, 0, 0, 0x10}));
  EXPECT_EQ(At(f, 0x810, 2), (Bytes{0, 0}));
  EXPECT_EQ(At(f, 0x812, 2), (Bytes{0x02, 0x02}));
  // The sum of both durations: 5102040 + 2551020 = 7653060.
  EXPECT_EQ(At(f, 0x814, 4), (Bytes{0x00, 0x74, 0xC6, 0xC4}));
  EXPECT_EQ(At(f, 0x818, 4), (Bytes{0, 0, 0, 0x10}));
  // Where the sector entries begin, counted from 0x810: 16 + 2 × 20 = 0x38, which gives 0x848.
  EXPECT_EQ(At(f, 0x81C, 2), (Bytes{0x00, 0x38}));
  // One 20-byte entry per track: the track number at byte 4, then the start 585 (0x249) and the
  // duration 5102040 (0x4DD9D8), big-endian. The first track's entry opens with 0xC0, the later
  // one with 0.
  EXPECT_EQ(At(f, 0x820, 20), (Bytes{0xC0, 0x10, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x49,
                                     0x00, 0x4D, 0xD9, 0xD8, 0,    0,    0,    0,    0,    0}));
  EXPECT_EQ(At(f, 0x834, 20), (Bytes{0x00, 0x10, 0x00, 0x00, 0x02, 0x00, 0x00, 0x4D, 0xE0, 0x16,
                                     0x00, 0x26, 0xEC, 0xEC, 0,    0,    0,    0,    0,    0}));
  // First and last pack of each track, 0 to 5000 and then 5000 to 7500. Pack 5000 appears in both
  // entries because the second track begins in the pack where the first one ends.
  EXPECT_EQ(At(f, 0x848, 12),
            (Bytes{0x01, 0, 0, 0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x13, 0x88}));
  EXPECT_EQ(At(f, 0x854, 12),
            (Bytes{0x01, 0, 0, 0, 0x00, 0x00, 0x13, 0x88, 0x00, 0x00, 0x1D, 0x4C}));
  // Nothing else is set.
  EXPECT_EQ(
      NonZeroOutside(
          f, {{0, 0x24}, {0x80, 4}, {0xC4, 12}, {0x100, 6}, {0x180, 16}, {0x800, 0x860 - 0x800}}),
      0u);
}

TEST(AtsIfo, TrackCounts) {
  struct Case {
    // The expected offsets follow from the count t: the table's last byte is 32t + 31 from 0x800,
    // and the sector entries start 20t + 16 from 0x810.
    size_t tracks;
    uint32_t lastByteOfTable;
    uint32_t sectorTableOffset;
  };
  for (Case c : {Case{1, 0x3F, 0x24}, Case{64, 32 * 64 + 31, 20 * 64 + 16},
                 Case{99, 32 * 99 + 31, 20 * 99 + 16}}) {
    SCOPED_TRACE(c.tracks);
    TitleSetTracks tracks;
    // Track i spans packs i to i + 1, so the group's last pack equals the track count and each
    // entry's values differ from its neighbours'.
    for (uint32_t i = 0; i < c.tracks; ++i) tracks.push_back({585 + i, 1000, i, i + 1});
    const Bytes f = BuildAtsIfo(tracks, {});
    ASSERT_EQ(f.size(), 6144u);
    EXPECT_EQ(base::GetBE32(&f[0x804]), c.lastByteOfTable);
    EXPECT_EQ(base::GetBE16(&f[0x81C]), c.sectorTableOffset);
    EXPECT_EQ(base::GetBE32(&f[0x01C]), 2u);
    EXPECT_EQ(base::GetBE32(&f[0x00C]), c.tracks + 6);  // L + 6, L = t here
    EXPECT_EQ(f[0x820], 0xC0);
    const size_t sectors = 0x820 + 20 * c.tracks;
    const size_t last = sectors + 12 * (c.tracks - 1);  // the last sector entry
    EXPECT_EQ(f[last], 0x01);
    EXPECT_EQ(base::GetBE32(&f[last + 4]), c.tracks - 1);
    EXPECT_EQ(base::GetBE32(&f[last + 8]), c.tracks);
    // Ties the stored table size to the position of the last 12-byte sector entry, so that the two
    // cannot drift apart.
    EXPECT_EQ(0x800 + c.lastByteOfTable, last + 11);
    if (c.tracks == 99) {
      EXPECT_EQ(last + 11, 0x147Fu);
    }
    if (c.tracks > 1) {
      EXPECT_EQ(f[0x820 + 20], 0x00);
    }
  }
  // A title set without tracks, or with more than 99, gives an empty result. The limit is on the
  // count, not the room: a table for 100 tracks would end at byte 5279 of 6144.
  EXPECT_TRUE(BuildAtsIfo({}, {}).empty());
  EXPECT_TRUE(BuildAtsIfo(TitleSetTracks(100), {}).empty());
}

TEST(AmgIfo, WorkedExample) {
  const TitleSetTracks second = {
      {585, 2000000, 0, 100}, {0, 2000000, 100, 5000}, {0, 2000000, 5000, 9999}};
  const Bytes f = BuildAmgIfo({kExampleGroup, second});
  ASSERT_EQ(f.size(), 6144u);
  EXPECT_EQ(std::string(f.begin(), f.begin() + 12), "DVDAUDIO-AMG");
  // The last of six sectors, three for this file and three for its backup, which is why the first
  // title set below starts at sector 6.
  EXPECT_EQ(base::GetBE32(&f[0x00C]), 5u);
  EXPECT_EQ(base::GetBE32(&f[0x01C]), 2u);
  EXPECT_EQ(base::GetBE16(&f[0x020]), 0x12u);
  EXPECT_EQ(base::GetBE16(&f[0x026]), 1u);
  EXPECT_EQ(base::GetBE16(&f[0x028]), 1u);
  EXPECT_EQ(f[0x02A], 1);
  EXPECT_EQ(f[0x02F], 1);
  EXPECT_EQ(At(f, 0x03E, 2), (Bytes{0x00, 0x02}));
  EXPECT_EQ(base::GetBE32(&f[0x080]), 0x7FFu);
  EXPECT_EQ(base::GetBE32(&f[0x0C4]), 1u);
  EXPECT_EQ(base::GetBE32(&f[0x0C8]), 2u);
  // A 4-byte head (two title sets, last byte 0x1F = 4 + 2 × 14 - 1), then 14 bytes per title set:
  // 0x80 + number, track count, total duration, number, start sector. The second starts at 6 +
  // 7500 + 7 = 7513 (0x1D59).
  const Bytes table = {0x00, 0x02, 0x00, 0x1F, 0x81, 0x02, 0x00, 0x00, 0x00, 0x74, 0xC6,
                       0xC4, 0x01, 0x01, 0x00, 0x00, 0x00, 0x06, 0x82, 0x03, 0x00, 0x00,
                       0x00, 0x5B, 0x8D, 0x80, 0x02, 0x01, 0x00, 0x00, 0x1D, 0x59};
  EXPECT_EQ(At(f, 0x800, 32), table);
  EXPECT_EQ(At(f, 0x1000, 32), table);
  EXPECT_EQ(NonZeroOutside(f, {{0, 0x40}, {0x80, 4}, {0xC4, 8}, {0x800, 32}, {0x1000, 32}}), 0u);
}

TEST(AmgIfo, TitleSetCounts) {
  const Bytes one = BuildAmgIfo({{{585, 10, 0, 42}}});
  EXPECT_EQ(At(one, 0x802, 2), (Bytes{0x00, 0x11}));
  EXPECT_EQ(At(one, 0x804 + 10, 4), (Bytes{0, 0, 0, 6}));

  std::vector<TitleSetTracks> nine;
  // Group j + 1 ends at pack 100 × j. The differing lengths make a start sector computed from the
  // wrong group show up.
  for (uint32_t j = 0; j < 9; ++j) nine.push_back({{585, 10, 0, 100 * j}});
  const Bytes f = BuildAmgIfo(nine);
  EXPECT_EQ(At(f, 0x802, 2), (Bytes{0x00, 0x81}));
  EXPECT_EQ(base::GetBE16(&f[0x03E]), 9u);
  uint32_t s = 6;
  for (uint32_t j = 1; j <= 9; ++j) {
    const uint8_t* e = &f[0x804 + 14 * (j - 1)];
    EXPECT_EQ(e[0], 0x80 + j);
    EXPECT_EQ(e[8], j);
    EXPECT_EQ(base::GetBE32(e + 10), s);
    // A title set takes its last pack + 1 sectors of audio plus three each for information file
    // and backup, hence + 7.
    s += 100 * (j - 1) + 7;
  }
  EXPECT_NE(f[0x881], 0);  // the last entry ends at 0x881
  EXPECT_EQ(NonZeroOutside(f, {{0, 0x800}, {0x800, 0x882 - 0x800}, {0x1000, 0x82}}), 0u);
  EXPECT_TRUE(std::equal(f.begin() + 0x800, f.begin() + 0x1000, f.begin() + 0x1000));
}

TEST(Sapp, WorkedExample) {
  const Bytes b = BuildSappBlock({kExampleGroup}, {});
  ASSERT_EQ(b.size(), 16384u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 12), "DVDAUDIOSAPP");
  EXPECT_EQ(At(b, 0x0C, 4), (Bytes{0x00, 0x02, 0x00, 0x12}));
  // A track's entry is 52 bytes: group and track number at bytes 2 and 3, start and duration from
  // byte 4, the format codes from 17, and three sector numbers from 40. Sectors count from the
  // first group's audio at 354, so pack 5000 is 5354 (0x14EA).
  Bytes first = {0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x02, 0x49, 0x00, 0x4D,
                 0xD9, 0xD8, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x0F, 0x8F, 0x01};
  first.resize(40, 0);
  first.insert(first.end(),
               {0x00, 0x00, 0x01, 0x62, 0x00, 0x00, 0x01, 0x62, 0x00, 0x00, 0x14, 0xEA});
  // Byte 16 is 0x48 here against 0xC8 for the first track: the top bit is set just on the track
  // that opens a group.
  Bytes second = {0x00, 0x00, 0x01, 0x02, 0x00, 0x4D, 0xE0, 0x16, 0x00, 0x26,
                  0xEC, 0xEC, 0x00, 0x00, 0x00, 0x00, 0x48, 0x0F, 0x8F, 0x01};
  second.resize(40, 0);
  second.insert(second.end(),
                {0x00, 0x00, 0x14, 0xEA, 0x00, 0x00, 0x14, 0xEA, 0x00, 0x00, 0x1E, 0xAE});
  EXPECT_EQ(At(b, 0x10, 52), first);
  EXPECT_EQ(At(b, 0x44, 52), second);
  EXPECT_EQ(NonZeroOutside(b, {{0, 0x10 + 104}}), 0u);

  // A second group starts at sector 354 + 7500 + 7.
  const Bytes two = BuildSappBlock({kExampleGroup, {{585, 1, 0, 3}}}, {});
  // Entries run on through the groups without a break, so the second group's first track is entry
  // 2.
  EXPECT_EQ(base::GetBE32(&two[0x10 + 2 * 52 + 40]), 7861u);
  EXPECT_EQ(two[0x10 + 2 * 52 + 2], 2);
  EXPECT_EQ(two[0x10 + 2 * 52 + 16], 0xC8);
}

TEST(Sapp, TrackCounts) {
  const Bytes one = BuildSappBlock({{{585, 10, 0, 77}}}, {});
  EXPECT_EQ(base::GetBE32(&one[0x10 + 40]), 354u);
  EXPECT_EQ(base::GetBE32(&one[0x10 + 44]), 354u);
  EXPECT_EQ(base::GetBE32(&one[0x10 + 48]), 354u + 77);

  std::vector<TitleSetTracks> nine(9);
  for (auto& group : nine)
    for (uint32_t i = 0; i < 12; ++i) group.push_back({585, 10, i, i + 1});
  const Bytes b = BuildSappBlock(nine, {});
  EXPECT_EQ(At(b, 0x0C, 2), (Bytes{0x00, 0x6C}));
  const size_t last = 0x10 + 107 * 52;
  EXPECT_EQ(b[last + 2], 9);
  EXPECT_EQ(b[last + 3], 12);
  // Eight earlier groups of 12 + 7 sectors each, then pack 12 of the ninth: 354 + 152 + 12 = 518.
  EXPECT_EQ(base::GetBE32(&b[last + 48]), 354u + 8 * (12 + 7) + 12);
  EXPECT_EQ(last + 51, 0x15FFu);
  EXPECT_EQ(NonZeroOutside(b, {{0, 0x1600}}), 0u);

  // 314 entries fill the block; one more does not fit.
  std::vector<TitleSetTracks> full(4, TitleSetTracks(78, {585, 1, 0, 1}));
  // 3 × 78 + 80 = 314 entries, ending at 16 + 314 × 52 = 16344. The 40 bytes left of 16384 cannot
  // hold another 52, so the next track gives an empty result instead of a cut-off list.
  full[3].resize(80, {585, 1, 0, 1});
  EXPECT_EQ(BuildSappBlock(full, {}).size(), 16384u);
  full[3].push_back({585, 1, 0, 1});
  EXPECT_TRUE(BuildSappBlock(full, {}).empty());
}

// The written files: each information file equals its backup, and the play pointer file holds
// its block eight times. The title set file does not depend on the group number.
TEST(InfoFiles, WrittenFilesAndBackups) {
  ScratchDir dir;
  const std::vector<uint8_t> audio = test::PatternAudio(3000);
  AuthoringJob job;
  for (uint32_t g = 1; g <= 9; ++g) {
    const std::string path = dir / ("g" + std::to_string(g) + ".wav");
    test::WriteWav(path, audio);
    ASSERT_EQ(job.AddTrack(g, path), 0);
  }
  ASSERT_EQ(job.CreateDVDAudio(dir.path()), 0) << job.FailureText();
  const std::string ts = dir / "AUDIO_TS/";
  const Bytes ats1 = ReadBytes(ts + "ATS_01_0.IFO");
  EXPECT_EQ(ats1.size(), 6144u);
  for (int g = 1; g <= 9; ++g) {
    const std::string nn = "0" + std::to_string(g);
    EXPECT_EQ(ReadBytes(ts + "ATS_" + nn + "_0.IFO"), ats1) << g;
    EXPECT_EQ(ReadBytes(ts + "ATS_" + nn + "_0.BUP"), ats1) << g;
    // 3000 bytes of audio fill the first pack's 1984 and leave 1016 for a second, so each group's
    // last pack is 1.
    EXPECT_EQ(std::filesystem::file_size(ts + "ATS_" + nn + "_1.AOB"), 2 * 2048u);
  }
  const Bytes amg = ReadBytes(ts + "AUDIO_TS.IFO");
  EXPECT_EQ(amg.size(), 6144u);
  EXPECT_EQ(ReadBytes(ts + "AUDIO_TS.BUP"), amg);
  // The ninth entry's start sector: eight title sets of 1 + 7 sectors after the first six.
  EXPECT_EQ(base::GetBE32(&amg[0x804 + 14 * 8 + 10]), 6u + 8 * (1 + 7));

  const Bytes pp = ReadBytes(ts + "AUDIO_PP.IFO");
  ASSERT_EQ(pp.size(), 131072u);
  for (size_t k = 1; k < 8; ++k)
    EXPECT_TRUE(std::equal(pp.begin(), pp.begin() + 16384, pp.begin() + 16384 * k)) << k;
  EXPECT_EQ(base::GetBE16(&pp[0x0C]), 9u);
  // is_empty throws when the path does not exist, so this also requires that the directory was
  // created.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "VIDEO_TS"));
}

}  // namespace
}  // namespace dvda
