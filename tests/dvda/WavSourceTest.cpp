// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "base/ByteOrder.h"
#include "dvda/AuthoringJob.h"
#include "dvda/PackReader.h"
#include "dvda/WavFixture.h"
#include "dvda/WavSource.h"

namespace dvda {
namespace {

using test::ScratchDir;
using Header = std::vector<uint8_t>;

struct HeaderCase {
  const char* name;
  std::function<void(Header&)> edit;  // applied to a canonical header of 10,000,000 data bytes
  int result;
  WavOpenError error;
  uint64_t duration;
};

TEST(WavSource, OpenChecksTheHeader) {
  const HeaderCase cases[] = {
      {"canonical", [](Header&) {}, 0, WavOpenError::kNone, 5102040},
      {"data length 0", [](Header& h) { h[40] = h[41] = h[42] = h[43] = 0; }, 0,
       WavOpenError::kNone, 0},
      {"RIFX", [](Header& h) { h[3] = 'X'; }, 1, WavOpenError::kNotWav, 0},
      {"WAVEfmT", [](Header& h) { h[14] = 'T'; }, 1, WavOpenError::kNotWav, 0},
      {"fmt without its blank", [](Header& h) { h[15] = '_'; }, 0, WavOpenError::kNone, 5102040},
      {"floating-point format code", [](Header& h) { h[20] = 3; }, 0, WavOpenError::kNone, 5102040},
      {"43 bytes", [](Header& h) { h.pop_back(); }, 1, WavOpenError::kNotWav, 0},
      // A frame of 0 bytes or a rate of 0 would divide by zero.
      {"3 bits per sample", [](Header& h) { h[34] = 3; }, 1, WavOpenError::kBadFormat, 0},
      {"sample rate 0", [](Header& h) { h[24] = h[25] = h[26] = h[27] = 0; }, 1,
       WavOpenError::kBadFormat, 0},
      {"4 bits per sample", [](Header& h) { h[34] = 4; }, 0, WavOpenError::kNone,
       10000000ull * 90000 / 44100},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    Header h = test::CanonicalHeader(10000000);
    c.edit(h);
    test::WriteBytes(dir / "a.wav", h);
    WavSource source;
    EXPECT_EQ(source.Open((dir / "a.wav").c_str()), c.result);
    EXPECT_EQ(source.openError, c.error);
    EXPECT_FALSE(source.file.IsOpen());
    if (c.result == 0) {
      EXPECT_EQ(source.duration, c.duration);
    }
  }
}

TEST(WavSource, OpenFailsWithoutAFile) {
  WavSource source;
  EXPECT_EQ(source.Open(nullptr), 1);
  EXPECT_EQ(source.openError, WavOpenError::kNoPath);
  EXPECT_EQ(source.Open("/nonexistent/merivox/a.wav"), 1);
  EXPECT_EQ(source.openError, WavOpenError::kCannotOpen);
  // Neither a FIFO (never waited on) nor a folder is a WAV.
  ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo.wav").c_str(), 0600), 0);
  for (const std::string& path : {std::string(dir / "fifo.wav"), dir.path()}) {
    EXPECT_EQ(source.Open(path.c_str()), 1);
    EXPECT_EQ(source.openError, WavOpenError::kNotRegularFile) << path;
  }
}

// A format chunk that comes after the audio, or none at all, is no WAV.
TEST(WavSource, AFileWhoseFormatCannotBeFoundIsNotAWav) {
  ScratchDir dir;
  std::vector<uint8_t> file;
  base::AppendTag(file, "RIFF");
  base::AppendLE32(file, 0);
  base::AppendTag(file, "WAVE");
  base::AppendTag(file, "JUNK");
  base::AppendLE32(file, 4);
  base::AppendLE32(file, 0);
  base::AppendTag(file, "data");
  base::AppendLE32(file, 8);
  file.resize(file.size() + 40, 0);
  test::WriteBytes(dir / "a.wav", file);
  WavSource source;
  EXPECT_EQ(source.Open((dir / "a.wav").c_str()), 1);
  EXPECT_EQ(source.openError, WavOpenError::kNotWav);
}

TEST(WavSource, HeaderFields) {
  ScratchDir dir;
  test::WriteBytes(dir / "a.wav", test::CanonicalHeader(4000, {1, 48000, 24, 1}));
  WavSource source;
  ASSERT_EQ(source.Open((dir / "a.wav").c_str()), 0);
  EXPECT_EQ(source.path, dir / "a.wav");
  EXPECT_EQ(source.channels, 1);
  EXPECT_EQ(source.sampleRate, 48000u);
  EXPECT_EQ(source.bitsPerSample, 24);
  EXPECT_EQ(source.blockAlign, 3);
  EXPECT_EQ(source.dataSize, 4000u);
  EXPECT_EQ(source.duration, 4000 / 6 * 90000 / 48000);
}

// Authors one track file and returns the audio its packs carry, in file order.
std::vector<uint8_t> PackedAudio(const ScratchDir& dir, const std::vector<uint8_t>& file,
                                 size_t audioBytes, uint32_t* dataSize) {
  test::WriteBytes(dir / "a.wav", file);
  AuthoringJob job;
  EXPECT_EQ(job.AddTrack(1, dir / "a.wav"), 0);
  *dataSize = job.Source(1, 0)->dataSize;
  EXPECT_EQ(job.CreateDVDAudio(dir.path()), 0);
  std::vector<uint8_t> packed =
      test::PayloadsInFileOrder(test::ReadBytes(dir / "AUDIO_TS/ATS_01_1.AOB"));
  packed.resize(audioBytes);
  return packed;
}

// A canonical header reads from byte 44 to the end of the file, whatever its data length.
TEST(WavSource, CanonicalHeaderAudioRunsToTheEndOfTheFile) {
  ScratchDir dir;
  const std::vector<uint8_t> audio = test::PatternAudio(100);
  std::vector<uint8_t> file = test::CanonicalHeader(40);
  file.insert(file.end(), audio.begin(), audio.end());
  uint32_t dataSize = 0;
  EXPECT_EQ(PackedAudio(dir, file, 100, &dataSize), audio);
  EXPECT_EQ(dataSize, 40u);
}

// Other layouts take exactly the "data" chunk: no bytes of other chunks end up as audio.
TEST(WavSource, OtherLayoutsTakeTheDataChunkOnly) {
  auto chunk = [](const char* tag, std::vector<uint8_t> body) {
    std::vector<uint8_t> c;
    base::AppendTag(c, tag);
    base::AppendLE32(c, static_cast<uint32_t>(body.size()));
    c.insert(c.end(), body.begin(), body.end());
    if (body.size() & 1) c.push_back(0);
    return c;
  };
  const std::vector<uint8_t> audio = test::PatternAudio(6000, 9);
  const std::vector<uint8_t> canonical = test::CanonicalHeader(0);
  std::vector<uint8_t> fmt16(canonical.begin() + 20, canonical.begin() + 36);
  std::vector<uint8_t> fmt18 = fmt16;
  fmt18.push_back(0);
  fmt18.push_back(0);

  struct Layout {
    const char* name;
    std::vector<std::vector<uint8_t>> chunks;
  };
  const Layout layouts[] = {
      {"18-byte fmt chunk", {chunk("fmt ", fmt18), chunk("data", audio)}},
      {"LIST before data", {chunk("fmt ", fmt16), chunk("LIST", {1, 2, 3}), chunk("data", audio)}},
      {"LIST after data", {chunk("fmt ", fmt16), chunk("data", audio), chunk("LIST", {'x', 'y'})}},
      {"fact and LIST around data",
       {chunk("fmt ", fmt18), chunk("fact", {0, 0, 0, 0}), chunk("data", audio),
        chunk("LIST", std::vector<uint8_t>(3000, 0xEE))}},
      // As some editors and recorders write them: padding or metadata before the format.
      {"JUNK before fmt",
       {chunk("JUNK", std::vector<uint8_t>(28, 0)), chunk("fmt ", fmt16), chunk("data", audio)}},
      {"bext and an odd JUNK before fmt",
       {chunk("bext", std::vector<uint8_t>(602, 'b')), chunk("JUNK", {1, 2, 3}),
        chunk("fmt ", fmt18), chunk("data", audio)}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    ScratchDir dir;
    std::vector<uint8_t> file;
    base::AppendTag(file, "RIFF");
    base::AppendLE32(file, 0);
    base::AppendTag(file, "WAVE");
    for (const auto& c : layout.chunks) file.insert(file.end(), c.begin(), c.end());
    uint32_t dataSize = 0;
    // The whole group payload: the audio, then nothing but filler.
    std::vector<uint8_t> packed = PackedAudio(dir, file, audio.size() + 6, &dataSize);
    EXPECT_EQ(dataSize, audio.size());
    EXPECT_EQ(std::vector<uint8_t>(packed.begin(), packed.begin() + 6000), audio);
    // Unswapped, the filler after the audio starts with the padding start code.
    EXPECT_EQ(std::vector<uint8_t>(packed.begin() + 6000, packed.end()),
              (std::vector<uint8_t>{0x00, 0x00, 0xBE, 0x01, 0xBA, 0x07}));
  }
}

}  // namespace
}  // namespace dvda
