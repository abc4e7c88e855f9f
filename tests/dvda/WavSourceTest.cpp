// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "base/ByteOrder.h"
#include "dvda/AuthoringJob.h"
#include "dvda/PackReader.h"
#include "dvda/WavFixture.h"
#include "dvda/WavSource.h"

namespace dvda {
namespace {

using test::Chunk;
using test::RiffFile;
using test::ScratchDir;
using Header = std::vector<uint8_t>;

struct HeaderCase {
  const char* name;
  std::function<void(Header&)> edit;  // applied to a canonical header of 10,000,000 data bytes
  WavOpenError error;
  uint64_t duration;
};

TEST(WavSource, OpenChecksTheHeader) {
  const HeaderCase cases[] = {
      {"canonical", [](Header&) {}, WavOpenError::kNone, 5102040},
      {"data length 0", [](Header& h) { h[40] = h[41] = h[42] = h[43] = 0; }, WavOpenError::kNone,
       0},
      {"RIFX", [](Header& h) { h[3] = 'X'; }, WavOpenError::kNotWav, 0},
      {"WAVEfmT", [](Header& h) { h[14] = 'T'; }, WavOpenError::kNotWav, 0},
      {"fmt without its blank", [](Header& h) { h[15] = '_'; }, WavOpenError::kNone, 5102040},
      {"43 bytes", [](Header& h) { h.resize(43); }, WavOpenError::kNotWav, 0},
      // Samples that are not integers would be played as noise.
      {"floating-point format code", [](Header& h) { h[20] = 3; }, WavOpenError::kNotPcm, 0},
      {"3 bits per sample", [](Header& h) { h[34] = 3; }, WavOpenError::kUnsupportedWidth, 0},
      {"8 bits per sample", [](Header& h) { h[34] = 8; }, WavOpenError::kUnsupportedWidth, 0},
      {"32 bits per sample", [](Header& h) { h[34] = 32; }, WavOpenError::kUnsupportedWidth, 0},
      {"sample rate 0", [](Header& h) { h[24] = h[25] = h[26] = h[27] = 0; },
       WavOpenError::kBadFormat, 0},
      {"22.05 kHz", [](Header& h) { base::PutLE32(&h[24], 22050); }, WavOpenError::kUnsupportedRate,
       0},
      {"no channels", [](Header& h) { h[22] = 0; }, WavOpenError::kBadFormat, 0},
      {"six channels", [](Header& h) { h[22] = 6, h[32] = 12; }, WavOpenError::kTooManyChannels, 0},
      {"block align of mono in a stereo file", [](Header& h) { h[32] = 2; },
       WavOpenError::kBadFormat, 0},
      // The file holds exactly the 10,000,000 bytes; one more is a lie.
      {"data length one byte too long", [](Header& h) { base::PutLE32(&h[40], 10000001); },
       WavOpenError::kDataBeyondFile, 0},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    Header h = test::CanonicalHeader(10000000);
    c.edit(h);
    test::WriteBytes(dir / "a.wav", h);
    if (h.size() == 44) std::filesystem::resize_file(dir / "a.wav", 44 + 10000000);
    WavSource source;
    EXPECT_EQ(source.Open((dir / "a.wav").c_str()), c.error == WavOpenError::kNone ? 0 : 1);
    EXPECT_EQ(source.openError, c.error);
    EXPECT_FALSE(source.file.IsOpen());
    if (c.error == WavOpenError::kNone) {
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
  const std::vector<uint8_t> audio(40, 0);
  const std::vector<uint8_t> fmt = test::FmtBody({});
  const std::vector<std::vector<std::vector<uint8_t>>> files = {
      {Chunk("JUNK", {0, 0, 0, 0}), Chunk("data", audio)},
      {Chunk("data", audio), Chunk("fmt ", fmt)},
      {Chunk("fmt ", fmt)},
  };
  for (const auto& chunks : files) {
    ScratchDir dir;
    test::WriteBytes(dir / "a.wav", RiffFile(chunks));
    WavSource source;
    EXPECT_EQ(source.Open((dir / "a.wav").c_str()), 1);
    EXPECT_EQ(source.openError, WavOpenError::kNotWav);
  }
}

// Every format a title set can carry opens, in either form of the format chunk, and delivers
// exactly the data chunk's samples; a 20-bit source in a 24-bit container comes as 24-bit, a
// plain header of 20 bits per sample (three bytes each) as 20-bit. WAVE_FORMAT_EXTENSIBLE names
// its container's width, and a container of 20 bits is no width a WAV file can have.
TEST(WavSource, EveryRateWidthAndChannelCount) {
  struct Form {
    bool extensible;
    uint16_t bits, valid_bits;
  };
  const Form forms[] = {{false, 16, 0}, {true, 16, 0},  {false, 24, 0},
                        {true, 24, 0},  {true, 24, 20}, {false, 20, 0}};
  for (const uint32_t rate : {44100u, 48000u, 88200u, 96000u, 176400u, 192000u}) {
    for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
      for (const Form& form : forms) {
        SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels, " +
                     std::to_string(form.bits) + " bits" + (form.extensible ? ", extensible" : "") +
                     (form.valid_bits != 0 ? ", 20 valid" : ""));
        const test::WavSpec spec{channels, rate, form.bits};
        std::vector<uint8_t> audio =
            test::PatternAudio(channels * ((form.bits + 7u) / 8u) * 101, 3);
        if (form.bits == 20)
          for (size_t i = 0; i < audio.size(); i += 3) audio[i] &= 0xF0;
        ScratchDir dir;
        test::WriteBytes(
            dir / "a.wav",
            RiffFile({Chunk("fmt ", test::FmtBody(spec, form.extensible, form.valid_bits)),
                      Chunk("data", audio)}));
        WavSource source;
        ASSERT_EQ(source.Open((dir / "a.wav").c_str()), 0) << static_cast<int>(source.openError);
        EXPECT_EQ(source.Format(), (SourceFormat{channels, rate, form.bits}));
        EXPECT_EQ(source.audio_bytes, audio.size());
        EXPECT_EQ(source.duration, 101ull * 90000 / rate);
        ASSERT_TRUE(source.OpenAudio(true));
        std::vector<uint8_t> read(audio.size() + 10);
        read.resize(source.ReadAudio(read.data(), read.size()));
        EXPECT_EQ(read, audio);
      }
    }
  }
  ScratchDir dir;
  test::WriteBytes(dir / "a.wav", RiffFile({Chunk("fmt ", test::FmtBody({2, 48000, 20}, true)),
                                            Chunk("data", std::vector<uint8_t>(60))}));
  WavSource source;
  EXPECT_NE(source.Open((dir / "a.wav").c_str()), 0);
  EXPECT_EQ(source.openError, WavOpenError::kUnsupportedWidth);
}

// What the file and its header say about the audio's extent.
TEST(WavSource, TheAudioIsExactlyTheDataChunk) {
  const std::vector<uint8_t> fmt = test::FmtBody({});
  const std::vector<uint8_t> audio = test::PatternAudio(4000, 5);
  auto cut = [&](size_t bytes) {
    return std::vector<uint8_t>(audio.begin(), audio.begin() + static_cast<std::ptrdiff_t>(bytes));
  };
  std::vector<uint8_t> canonicalWithTail = test::CanonicalHeader(40);
  canonicalWithTail.insert(canonicalWithTail.end(), audio.begin(), audio.begin() + 100);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<uint8_t> expected;
  };
  const Case cases[] = {
      // Bytes after the data chunk are no audio, whether they form chunks or not.
      {"canonical header, 60 bytes after its data", canonicalWithTail, cut(40)},
      {"LIST after the data",
       RiffFile({Chunk("fmt ", fmt), Chunk("data", audio), Chunk("LIST", {'x', 'y'})}), audio},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    test::WriteBytes(dir / "a.wav", c.file);
    WavSource source;
    ASSERT_EQ(source.Open((dir / "a.wav").c_str()), 0);
    EXPECT_EQ(source.audio_bytes, c.expected.size());
    ASSERT_TRUE(source.OpenAudio());
    std::vector<uint8_t> read(c.file.size());
    read.resize(source.ReadAudio(read.data(), read.size()));
    EXPECT_EQ(read, c.expected);
  }
}

std::vector<uint8_t> Ds64(uint64_t riff_bytes, uint64_t data_bytes) {
  std::vector<uint8_t> body(28, 0);
  base::PutLE64(&body[0], riff_bytes);
  base::PutLE64(&body[8], data_bytes);
  return body;
}

// RF64 and BW64 give the sizes that do not fit 32 bits in their "ds64" chunk; a plain RIFF file
// over 4 GiB has wrapped its sizes and is refused. The big files are sparse: nothing is written.
TEST(WavSource, SixtyFourBitSizes) {
  const uint64_t big = (uint64_t{1} << 32) + 4 * 1000;  // audio bytes past 4 GiB
  const std::vector<uint8_t> fmt = test::FmtBody({});
  for (const char* form : {"RF64", "BW64"}) {
    SCOPED_TRACE(form);
    std::vector<uint8_t> data = Chunk("data", {});
    base::PutLE32(&data[4], 0xFFFFFFFF);
    std::vector<uint8_t> h =
        RiffFile({Chunk("ds64", Ds64(big + 72, big)), Chunk("fmt ", fmt), data}, form);
    base::PutLE32(&h[4], 0xFFFFFFFF);
    ScratchDir dir;
    test::WriteBytes(dir / "a.wav", h);
    std::filesystem::resize_file(dir / "a.wav", h.size() + big);
    WavSource source;
    ASSERT_EQ(source.Open((dir / "a.wav").c_str()), 0) << static_cast<int>(source.openError);
    EXPECT_EQ(source.audio_bytes, big);
    EXPECT_EQ(source.duration, big / 4 * 90000 / 44100);
    EXPECT_STREQ(source.container, form);
    // One frame short of what ds64 claims.
    std::filesystem::resize_file(dir / "a.wav", h.size() + big - 4);
    EXPECT_EQ(source.Open((dir / "a.wav").c_str()), 1);
    EXPECT_EQ(source.openError, WavOpenError::kDataBeyondFile);
  }
  ScratchDir dir;
  test::WriteBytes(dir / "a.wav", test::CanonicalHeader(static_cast<uint32_t>(big)));
  std::filesystem::resize_file(dir / "a.wav", 44 + big);
  WavSource source;
  EXPECT_EQ(source.Open((dir / "a.wav").c_str()), 1);
  EXPECT_EQ(source.openError, WavOpenError::kOversizedPlainWav);
}

// LIST/INFO names the title (INAM) and the artist (IART); other entries are passed over.
TEST(WavSource, InfoTags) {
  std::vector<uint8_t> info = {'I', 'N', 'F', 'O'};
  for (const auto& entry :
       {Chunk("ICMT", {'h', 'i', 0}), Chunk("INAM", {'S', 'o', ' ', 'W', 'h', 'a', 't', 0}),
        Chunk("IART", {'M', 'i', 'l', 'e', 's', 0, 0})})
    info.insert(info.end(), entry.begin(), entry.end());
  ScratchDir dir;
  test::WriteBytes(dir / "a.wav", RiffFile({Chunk("fmt ", test::FmtBody({})), Chunk("LIST", info),
                                            Chunk("data", test::PatternAudio(400))}));
  WavSource source;
  ASSERT_EQ(source.Open((dir / "a.wav").c_str()), 0);
  EXPECT_EQ(source.tags.title, "So What");
  EXPECT_EQ(source.tags.artist, "Miles");
}

// Authors one track file and returns the audio its packs carry, in file order.
std::vector<uint8_t> PackedAudio(const ScratchDir& dir, const std::vector<uint8_t>& file,
                                 size_t audio_bytes, uint64_t* dataSize) {
  test::WriteBytes(dir / "a.wav", file);
  AuthoringJob job;
  EXPECT_EQ(job.AddTrack(1, dir / "a.wav"), 0);
  *dataSize = job.Source(1, 0)->dataSize;
  EXPECT_EQ(job.CreateDVDAudio(dir.path()), 0);
  std::vector<uint8_t> packed =
      test::PayloadsInFileOrder(test::ReadBytes(dir / "AUDIO_TS/ATS_01_1.AOB"));
  packed.resize(audio_bytes);
  return packed;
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
    uint64_t dataSize = 0;
    // The whole group payload is the audio: the audio packet ends with it.
    std::vector<uint8_t> packed = PackedAudio(dir, file, audio.size(), &dataSize);
    EXPECT_EQ(dataSize, audio.size());
    EXPECT_EQ(packed, audio);
    EXPECT_EQ(test::PayloadsInFileOrder(test::ReadBytes(dir / "AUDIO_TS/ATS_01_1.AOB")).size(),
              audio.size());
  }
}

}  // namespace
}  // namespace dvda
