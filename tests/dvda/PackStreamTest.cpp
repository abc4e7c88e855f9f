// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "dvda/AuthoringJob.h"
#include "dvda/PackHeaders.h"
#include "dvda/PackReader.h"
#include "dvda/WavFixture.h"
#include "dvda/read/FileSetReader.h"
#include "dvda/read/Verification.h"

namespace dvda {
namespace {

using test::ReadBytes;
using test::ScratchDir;

std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  return std::vector<uint8_t>(list.begin(), list.end());
}
std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t at, size_t n) {
  return std::vector<uint8_t>(v.begin() + at, v.begin() + at + n);
}

// Authors one group of the given canonical tracks and returns its single .AOB file.
std::vector<uint8_t> AuthorGroup(const ScratchDir& dir,
                                 const std::vector<std::vector<uint8_t>>& tracks,
                                 AuthoringJob* jobOut = nullptr) {
  AuthoringJob local;
  AuthoringJob& job = jobOut ? *jobOut : local;
  for (size_t i = 0; i < tracks.size(); ++i) {
    const std::string path = dir / ("t" + std::to_string(i) + ".wav");
    test::WriteWav(path, tracks[i]);
    EXPECT_EQ(job.AddTrack(1, path), 0);
  }
  EXPECT_EQ(job.CreateDVDAudio(dir.path()), 0) << job.FailureText();
  return ReadBytes(dir / "AUDIO_TS/ATS_01_1.AOB");
}

TEST(PackStream, FirstAndSecondPackBytes) {
  ScratchDir dir;
  const std::vector<uint8_t> audio = test::PatternAudio(5000);
  const std::vector<uint8_t> aob = AuthorGroup(dir, {audio});
  ASSERT_EQ(aob.size(), 3u * 2048);

  // First pack: pack header with SCR 0, system header, PES header with PTS 585, LPCM header
  // with 3 stuffing bytes, audio from offset 64.
  EXPECT_EQ(Slice(aob, 0, 14), Bytes({0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01,
                                      0x01, 0x89, 0xC3, 0xF8}));
  EXPECT_EQ(Slice(aob, 14, 18), Bytes({0x00, 0x00, 0x01, 0xBB, 0x00, 0x0C, 0x80, 0xC4, 0xE1, 0x04,
                                       0xA0, 0x7F, 0xB8, 0xC0, 0x40, 0xBD, 0xE0, 0x0A}));
  EXPECT_EQ(Slice(aob, 32, 17), Bytes({0x00, 0x00, 0x01, 0xBD, 0x07, 0xDA, 0x81, 0x81, 0x08, 0x21,
                                       0x00, 0x01, 0x04, 0x93, 0x1E, 0x60, 0x0A}));
  EXPECT_EQ(Slice(aob, 49, 15), Bytes({0xA0, 0x00, 0x00, 0x0B, 0x00, 0x0A, 0x10, 0x0F, 0x8F, 0x00,
                                       0x01, 0x80, 0x00, 0x00, 0x00}));
  EXPECT_EQ(aob[64], audio[1]);  // big-endian samples
  EXPECT_EQ(aob[65], audio[0]);
  EXPECT_EQ(aob[2047], audio[1982]);

  // Second pack: ordinary PES header at 14 with PTS 1646, LPCM header with first access unit
  // pointer 111 and 8 stuffing bytes, audio from offset 48.
  const size_t s = 2048;
  EXPECT_EQ(Slice(aob, s + 14, 14), Bytes({0x00, 0x00, 0x01, 0xBD, 0x07, 0xEC, 0x81, 0x80, 0x05,
                                           0x21, 0x00, 0x01, 0x0C, 0xDD}));
  EXPECT_EQ(Slice(aob, s + 28, 20),
            Bytes({0xA0, 0x01, 0x00, 0x10, 0x00, 0x6F, 0x10, 0x0F, 0x8F, 0x00,
                   0x01, 0x80, 0,    0,    0,    0,    0,    0,    0,    0}));
  EXPECT_EQ(aob[s + 48], audio[1985]);
  EXPECT_EQ(aob[s + 49], audio[1984]);
}

TEST(PackStream, ScrOfPacks0To6) {
  const uint64_t expected[] = {0, 43885, 87771, 131657, 479173, 785295, 1091418};
  for (uint32_t n = 0; n < 7; ++n)
    EXPECT_EQ(pack::PackScr_27MHz(n, 1984, 2000, 176400), expected[n]) << "pack " << n;

  // The same values as a standard reader decodes them from the written pack headers.
  ScratchDir dir;
  const std::vector<uint8_t> aob = AuthorGroup(dir, {test::PatternAudio(14000)});
  ASSERT_GE(test::PackCount(aob), 7u);
  for (size_t n = 0; n < 7; ++n) EXPECT_EQ(test::Pack(aob, n).Scr(), expected[n]) << "pack " << n;
  // A large SCR, where every bit field of the header is in use.
  uint8_t header[14];
  pack::WritePackHeader(header, 0x1'2345'6789ull * 300 + 299);
  EXPECT_EQ(test::PackView{header}.Scr(), 0x1'2345'6789ull * 300 + 299);
}

// The end of a group: the last audio packet carries only the audio (completed with zero bytes
// to a whole sample group of two frames), and what is left of the pack is a padding packet of
// its own, or stuffing of the PES header where fewer than 6 bytes are left. A group whose audio
// ends on a pack boundary ends with that pack. (Before, the audio packet claimed the whole pack
// and the padding start code sat inside its audio, so that players played it; an audio end on
// a pack boundary was followed by a pack of nothing but that filler.)
TEST(PackStream, GroupEndsWithItsAudioThenAPaddingPacket) {
  struct Case {
    const char* what;
    size_t audio_bytes;
    uint32_t channels;
    size_t packs;
    size_t audioInLastPack;  // what its audio packet carries, zero completion included
    uint32_t pesLength;      // of the last pack's audio packet
    uint32_t pesStuffing;
    std::vector<uint8_t> padding;  // the start of the padding packet that follows it
  };
  const Case cases[] = {
      {"ends on a pack boundary", 1984 + 2000 * 3, 2, 4, 2000, 2028, 0, {}},
      {"odd frame count, one zero frame fills the pack",
       1984 + 2000 * 2 - 4,
       2,
       3,
       2000,
       2028,
       0,
       {}},
      {"8 bytes short", 1984 + 2000 * 2 - 8, 2, 3, 1992, 2020, 0,
       Bytes({0x00, 0x00, 0x01, 0xBE, 0x00, 0x02, 0xFF, 0xFF})},
      {"three frames in the first pack", 12, 2, 1, 16, 2010 - 1968, 0,
       Bytes({0x00, 0x00, 0x01, 0xBE, 0x07, 0xAA})},
      {"mono, 4 bytes short: PES header stuffing", 1984 + 1996, 1, 2, 1996, 2028, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::vector<uint8_t> audio = test::PatternAudio(c.audio_bytes);
    test::WriteWav(dir / "a.wav", audio, {static_cast<uint16_t>(c.channels), 44100, 16});
    AuthoringJob job{AuthoringJob::FormatPerGroup{}};
    ASSERT_EQ(job.AddTrack(1, dir / "a.wav"), 0) << job.LastRefusalText();
    ASSERT_EQ(job.CreateDVDAudio(dir.path()), 0) << job.FailureText();
    const std::vector<uint8_t> aob = ReadBytes(dir / "AUDIO_TS/ATS_01_1.AOB");
    ASSERT_EQ(test::PackCount(aob), c.packs);
    EXPECT_EQ(job.WrittenPlan().titleSets[0].tracks[0].lastPack, c.packs - 1);
    test::PackView last = test::Pack(aob, c.packs - 1);
    const pack::ParsedPack f = last.Fields();
    EXPECT_EQ(base::GetBE16(last.p + f.pesOffset + 4), c.pesLength);
    EXPECT_EQ(f.pesStuffing_bytes, c.pesStuffing);
    EXPECT_EQ(f.payload_bytes, c.audioInLastPack);
    EXPECT_EQ(f.padding_bytes, c.padding.empty() ? 0 : 2048 - (f.payloadOffset + f.payload_bytes));
    const uint8_t* after = last.p + f.payloadOffset + f.payload_bytes;
    EXPECT_EQ(std::vector<uint8_t>(after, after + c.padding.size()), c.padding);
    // The payloads are exactly the audio and the zero completion.
    std::vector<uint8_t> expected = audio;
    expected.resize((c.audio_bytes + 4 * c.channels - 1) / (4 * c.channels) * (4 * c.channels), 0);
    EXPECT_EQ(test::PayloadsInFileOrder(aob), expected);
  }
}

TEST(PackStream, SamplesAreStoredBigEndian) {
  ScratchDir dir;
  const std::vector<uint8_t> aob = AuthorGroup(dir, {Bytes({0x34, 0x12, 0x78, 0x56})});
  EXPECT_EQ(Slice(aob, 64, 4), Bytes({0x12, 0x34, 0x56, 0x78}));
}

TEST(PackStream, ContinuityCounterWrapsAt32) {
  ScratchDir dir;
  const std::vector<uint8_t> aob = AuthorGroup(dir, {test::PatternAudio(2000 * 40)});
  for (size_t k = 0; k < test::PackCount(aob); ++k)
    ASSERT_EQ(test::Pack(aob, k).ContinuityCounter(), k % 32) << "pack " << k;
}

// Tracks that cross the 2 MiB read buffer, and one shorter than a pack between two others:
// the payloads are exactly the tracks' audio in order, and each track's packs and start time
// are where its bytes went.
TEST(PackStream, TracksRunOnWithoutGaps) {
  ScratchDir dir;
  const std::vector<std::vector<uint8_t>> tracks = {
      test::PatternAudio(2500000, 1), test::PatternAudio(1000, 2), test::PatternAudio(1300000, 3)};
  AuthoringJob job;
  const std::vector<uint8_t> aob = AuthorGroup(dir, tracks, &job);
  std::vector<uint8_t> all;
  for (const auto& t : tracks) all.insert(all.end(), t.begin(), t.end());
  std::vector<uint8_t> packed = test::PayloadsInFileOrder(aob);
  ASSERT_GE(packed.size(), all.size());
  packed.resize(all.size());
  EXPECT_TRUE(packed == all);

  // Byte b of the group lies in pack 0 when b < 1984, else in pack 1 + (b - 1984) / 2000.
  auto packOf = [](uint64_t b) { return b < 1984 ? 0u : uint32_t(1 + (b - 1984) / 2000); };
  uint64_t start = 0;
  for (uint32_t i = 0; i < 3; ++i) {
    const TrackPlacement* s = &job.WrittenPlan().titleSets[0].tracks[i];
    const uint64_t end = start + tracks[i].size();
    EXPECT_EQ(s->firstPack, i == 0 ? 0u : packOf(start)) << "track " << i;
    // A track's last pack is the one in which the next track begins (or the group's last).
    EXPECT_EQ(s->lastPack, i == 2 ? test::PackCount(aob) - 1 : packOf(end)) << "track " << i;
    if (i > 0) {
      const uint64_t packEnd = 1984 + 2000ull * packOf(start);
      EXPECT_EQ(s->startPTS, 585 + packEnd * 90000 / 176400) << "track " << i;
    }
    start = end;
  }
  EXPECT_EQ(job.WrittenPlan().titleSets[0].tracks[1].firstPack,
            job.WrittenPlan().titleSets[0].tracks[1].lastPack);
  EXPECT_EQ(job.WrittenPlan().titleSets[0].tracks[2].firstPack,
            job.WrittenPlan().titleSets[0].tracks[1].firstPack);
  // The pack after the one in which a track begins carries counter 0.
  EXPECT_EQ(
      test::Pack(aob, job.WrittenPlan().titleSets[0].tracks[2].firstPack + 1).ContinuityCounter(),
      0);
}

// The group of two tracks of 10,000,000 and 5,000,000 bytes, from sparse files.
TEST(PackStream, WorkedExampleTwoTracks) {
  ScratchDir dir;
  test::WriteSparseWav(dir / "1.wav", 10000000);
  test::WriteSparseWav(dir / "2.wav", 5000000);
  AuthoringJob job;
  ASSERT_EQ(job.AddTrack(1, dir / "1.wav"), 0);
  ASSERT_EQ(job.AddTrack(1, dir / "2.wav"), 0);
  ASSERT_EQ(job.CreateDVDAudio(dir.path()), 0) << job.FailureText();
  const TrackPlacement* t1 = &job.WrittenPlan().titleSets[0].tracks[0];
  const TrackPlacement* t2 = &job.WrittenPlan().titleSets[0].tracks[1];
  EXPECT_EQ(t1->startPTS, 585u);
  EXPECT_EQ(t1->duration, 5102040u);
  EXPECT_EQ(t1->firstPack, 0u);
  EXPECT_EQ(t1->lastPack, 5000u);
  EXPECT_EQ(t2->firstPack, 5000u);
  EXPECT_EQ(t2->startPTS, 5103638u);
  EXPECT_EQ(t2->duration, 2551020u);
  EXPECT_EQ(t2->lastPack, 7500u);

  const std::vector<uint8_t> aob = ReadBytes(dir / "AUDIO_TS/ATS_01_1.AOB");
  ASSERT_EQ(aob.size(), 15362048u);
  EXPECT_EQ(test::Pack(aob, 1).Pts(), 1646u);
  EXPECT_EQ(test::Pack(aob, 5000).ContinuityCounter(), 8);
  EXPECT_EQ(test::Pack(aob, 5001).ContinuityCounter(), 0);
  EXPECT_EQ(test::Pack(aob, 7500).ContinuityCounter(), 3);
  EXPECT_EQ(test::Pack(aob, 4999).ContinuityCounter(), 4999 % 32);
  // Pack 7500: the last 16 bytes of track 2, then the padding packet. The mended end changes
  // one field of the stream: the packet length of that pack's audio packet (bytes 18..19) is
  // 00 2C (its 44 bytes after the field: header, LPCM header and the 16 audio bytes), no longer
  // 07 EC (the whole pack, padding included); the padding packet's bytes stay as they were.
  test::PackView last = test::Pack(aob, 7500);
  EXPECT_EQ(Slice(aob, 7500 * 2048 + 18, 2), Bytes({0x00, 0x2C}));
  EXPECT_EQ(last.Payload_bytes(), 16u);
  EXPECT_EQ(std::vector<uint8_t>(last.Payload() + 16, last.Payload() + 22),
            Bytes({0x00, 0x00, 0x01, 0xBE, 0x07, 0xBA}));
  EXPECT_EQ(std::count(last.Payload() + 22, last.p + 2048, 0xFF), 1978);
}

}  // namespace
}  // namespace dvda

namespace dvda {
namespace {

// A track whose file has gone by the time it is packed contributes no audio; the next track
// follows at once, and the group still gets its information files.
TEST(PackStream, VanishedTrackFileContributesNoAudio) {
  ScratchDir dir;
  const std::vector<uint8_t> a = test::PatternAudio(3000, 1), c = test::PatternAudio(5000, 3);
  test::WriteWav(dir / "a.wav", a);
  test::WriteWav(dir / "b.wav", test::PatternAudio(9000, 2));
  test::WriteWav(dir / "c.wav", c);
  AuthoringJob job;
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) ASSERT_EQ(job.AddTrack(1, dir / name), 0);
  std::filesystem::remove(dir / "b.wav");
  std::vector<std::string> started;
  job.SetNotify(
      [](int32_t code, void* context, const void* data) {
        if (code == TrackStarted)
          static_cast<std::vector<std::string>*>(context)->push_back(
              static_cast<const char*>(data));
      },
      &started);
  ASSERT_EQ(job.CreateDVDAudio(dir.path()), 0) << job.FailureText();
  EXPECT_EQ(started.size(), 3u);
  std::vector<uint8_t> packed = test::PayloadsInFileOrder(ReadBytes(dir / "AUDIO_TS/ATS_01_1.AOB"));
  std::vector<uint8_t> expected = a;
  expected.insert(expected.end(), c.begin(), c.end());
  packed.resize(expected.size());
  EXPECT_EQ(packed, expected);
  EXPECT_EQ(job.WrittenPlan().titleSets[0].tracks[1].firstPack, 1u);
  EXPECT_EQ(job.WrittenPlan().titleSets[0].tracks[1].lastPack, 1u);
  EXPECT_EQ(job.WrittenPlan().titleSets[0].tracks[2].firstPack, 1u);
  EXPECT_TRUE(std::filesystem::exists(dir / "AUDIO_TS/AUDIO_PP.IFO"));
  // The title set was planned again from where the packing put the tracks: the tables describe
  // the packs written (the gone track lasts 0 ticks), and the disc reads back consistent.
  EXPECT_EQ(job.WrittenPlan().titleSets[0].tracks[1].duration, 0u);
  std::string error;
  auto set = FileSetReader::Open(OpenFileSetSource(dir.path(), &error), &error);
  ASSERT_TRUE(set) << error;
  EXPECT_TRUE(set->Problems().empty()) << set->Problems().front();
  EXPECT_EQ(CheckAllAudio(*set), "");
}

}  // namespace
}  // namespace dvda

namespace dvda {
namespace {

// Each format's packs: payloads of whole sample groups (two frames), the LPCM header's codes,
// and the information files' codes.
TEST(PackStream, EveryFormatHasItsPayloadsAndCodes) {
  struct Case {
    uint32_t rate;
    uint16_t bits, channels;
    uint32_t firstPayload, payload;  // audio bytes of the first and of later packs
    uint8_t word, frequency, assignment;
    uint64_t pts1;  // worked out by hand: 585 + ceil(first / F) × F × 90000 / bytes a second
  };
  const Case cases[] = {
      {44100, 16, 2, 1984, 2000, 0x0F, 0x8F, 0x01, 1646},  // F 160, 176,400 B/s
      {48000, 16, 1, 1984, 2000, 0x0F, 0x0F, 0x00, 2460},  // F 80, 96,000 B/s
      {88200, 24, 2, 1980, 2004, 0x2F, 0x9F, 0x01, 993},   // F 480, 529,200 B/s
      {96000, 24, 1, 1986, 2004, 0x2F, 0x1F, 0x00, 1260},  // F 240, 288,000 B/s
      {176400, 16, 2, 1984, 2000, 0x0F, 0xAF, 0x01, 911},  // F 640, 705,600 B/s
      {192000, 24, 2, 1980, 2004, 0x2F, 0x2F, 0x01, 810},  // F 960, 1,152,000 B/s
      // 20 bits: a group of two frames takes 5 bytes a channel in the packs, F and the byte
      // rate are the packs' (2.5 bytes a sample).
      {48000, 20, 2, 1980, 2000, 0x1F, 0x0F, 0x01, 1335},  // F 200, 240,000 B/s
      {96000, 20, 1, 1985, 2005, 0x1F, 0x1F, 0x00, 1335},  // F 200, 240,000 B/s
      {176400, 20, 2, 1980, 2000, 0x1F, 0xAF, 0x01, 829},  // F 800, 882,000 B/s
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(DescribeFormat(c.rate, c.bits, c.channels));
    ScratchDir dir;
    const uint32_t frame = c.channels * ((c.bits + 7) / 8u);  // in the WAV file
    const uint32_t packedGroup = c.channels * c.bits / 4u;    // two frames in the packs
    test::WriteWav(dir / "a.wav", test::PatternAudio(frame * 3000), {c.channels, c.rate, c.bits});
    AuthoringJob job{AuthoringJob::FormatPerGroup{}};
    ASSERT_EQ(job.AddTrack(1, dir / "a.wav"), 0) << job.LastRefusalText();
    ASSERT_EQ(job.CreateDVDAudio(dir.path()), 0) << job.FailureText();
    const std::vector<uint8_t> aob = ReadBytes(dir / "AUDIO_TS/ATS_01_1.AOB");
    ASSERT_GE(test::PackCount(aob), 3u);
    EXPECT_EQ(test::Pack(aob, 0).Payload_bytes(), c.firstPayload);
    EXPECT_EQ(test::Pack(aob, 1).Payload_bytes(), c.payload);
    EXPECT_EQ(c.firstPayload % packedGroup, 0u);
    EXPECT_EQ(c.payload % packedGroup, 0u);
    const uint8_t* lpcm = test::Pack(aob, 1).Lpcm();
    EXPECT_EQ(lpcm[7], c.word);
    EXPECT_EQ(lpcm[8], c.frequency);
    EXPECT_EQ(lpcm[10], c.assignment);
    const std::vector<uint8_t> ifo = ReadBytes(dir / "AUDIO_TS/ATS_01_0.IFO");
    EXPECT_EQ(Slice(ifo, 0x102, 3), Bytes({c.word, c.frequency, c.assignment}));
    const std::vector<uint8_t> sapp = ReadBytes(dir / "AUDIO_TS/AUDIO_PP.IFO");
    EXPECT_EQ(Slice(sapp, 0x10 + 17, 3), Bytes({c.word, c.frequency, c.assignment}));
    // Pack 1's time stamp: its first whole LPCM frame (1/1200 s of audio at the 48 kHz rates,
    // 40 sample frames at 44.1 kHz, times the rate's multiple) at the true byte rate.
    EXPECT_EQ(test::Pack(aob, 1).Pts(), c.pts1);
  }
}

// 24-bit samples travel in groups of two frames: the high and middle bytes of each sample as
// big-endian words, then the low bytes, in the same order.
TEST(PackStream, TwentyFourBitSamplesAreSplitIntoHighWordsAndLowBytes) {
  ScratchDir dir;
  // Two stereo frames: L0 = 0x112233, R0 = 0x445566, L1 = 0x778899, R1 = 0xAABBCC.
  const std::vector<uint8_t> audio =
      Bytes({0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0x99, 0x88, 0x77, 0xCC, 0xBB, 0xAA});
  test::WriteWav(dir / "a.wav", audio, {2, 96000, 24});
  AuthoringJob job{AuthoringJob::FormatPerGroup{}};
  ASSERT_EQ(job.AddTrack(1, dir / "a.wav"), 0) << job.LastRefusalText();
  ASSERT_EQ(job.CreateDVDAudio(dir.path()), 0) << job.FailureText();
  const std::vector<uint8_t> aob = ReadBytes(dir / "AUDIO_TS/ATS_01_1.AOB");
  const test::PackView first = test::Pack(aob, 0);
  ASSERT_EQ(first.Payload_bytes(), 12u);
  EXPECT_EQ(std::vector<uint8_t>(first.Payload(), first.Payload() + 12),
            Bytes({0x11, 0x22, 0x44, 0x55, 0x77, 0x88, 0xAA, 0xBB, 0x33, 0x66, 0x99, 0xCC}));
}

// 20-bit samples (the top 20 bits of three WAV bytes) travel the same way, but after the words
// come their low four bits, two samples to a byte in the same order, the earlier one in the
// high half: a stereo group takes 10 bytes, a mono one 5. Three mono frames end in a group
// completed by one zero frame.
TEST(PackStream, TwentyBitSamplesAreSplitIntoHighWordsAndLowNibbles) {
  struct Case {
    uint16_t channels;
    std::vector<uint8_t> audio, payload;
  };
  const Case cases[] = {
      // L0 = 0x11223, R0 = 0x44556, L1 = 0x77889, R1 = 0xAABBC.
      {2,
       {0x30, 0x22, 0x11, 0x60, 0x55, 0x44, 0x90, 0x88, 0x77, 0xC0, 0xBB, 0xAA},
       {0x11, 0x22, 0x44, 0x55, 0x77, 0x88, 0xAA, 0xBB, 0x36, 0x9C}},
      // 0x11223, 0x44556, 0x77889, then the zero frame.
      {1,
       {0x30, 0x22, 0x11, 0x60, 0x55, 0x44, 0x90, 0x88, 0x77},
       {0x11, 0x22, 0x44, 0x55, 0x36, 0x77, 0x88, 0x00, 0x00, 0x90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    ScratchDir dir;
    test::WriteWav(dir / "a.wav", c.audio, {c.channels, 96000, 20});
    AuthoringJob job{AuthoringJob::FormatPerGroup{}};
    ASSERT_EQ(job.AddTrack(1, dir / "a.wav"), 0) << job.LastRefusalText();
    ASSERT_EQ(job.CreateDVDAudio(dir.path()), 0) << job.FailureText();
    const std::vector<uint8_t> aob = ReadBytes(dir / "AUDIO_TS/ATS_01_1.AOB");
    const test::PackView first = test::Pack(aob, 0);
    ASSERT_EQ(first.Payload_bytes(), c.payload.size());
    EXPECT_EQ(std::vector<uint8_t>(first.Payload(), first.Payload() + c.payload.size()), c.payload);
  }
}

}  // namespace
}  // namespace dvda
