// SPDX-License-Identifier: GPL-3.0-or-later
// FLAC files made by the flac encoder from WAVs of our own: each decodes to exactly the WAV's
// data chunk; a wrong MD5 signature or a damaged frame ends the audio short and says why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dvda/WavFixture.h"
#include "dvda/WavSource.h"
#include "dvda/input/Encoders.h"

namespace dvda {
namespace {

using Bytes = std::vector<uint8_t>;

// Audio that the encoder cannot shrink to nothing, of `frames` frames; with `lowBitsZero` every
// 24-bit sample's lowest four bits are 0, as in a 20-bit source.
Bytes Audio(const test::WavSpec& spec, size_t frames, bool lowBitsZero = false) {
  Bytes a = test::PatternAudio(frames * spec.channels * spec.bitsPerSample / 8, 17);
  uint32_t x = 12345;
  for (uint8_t& b : a) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16) ^ (b & 0x0F);
  if (lowBitsZero)
    for (size_t i = 0; i < a.size(); i += 3) a[i] &= 0xF0;
  return a;
}

Bytes ReadAll(WavSource& source) {
  Bytes read(static_cast<size_t>(source.audio_bytes) + 100);
  size_t at = 0;
  for (size_t got; (got = source.ReadAudio(read.data() + at, 5000)) > 0;) at += got;
  read.resize(at);
  return read;
}

class FlacReaderTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveTool(dir.path(), "flac")) GTEST_SKIP() << "flac is not installed";
  }
  test::ScratchDir dir;
};

TEST_F(FlacReaderTest, DecodesToExactlyTheEncodedSamples) {
  struct Case {
    test::WavSpec spec;
    size_t frames;
    bool twentyBits;  // a WAVE_FORMAT_EXTENSIBLE source of 20 valid bits
  };
  const Case cases[] = {
      {{2, 44100, 16}, 10000, false}, {{1, 48000, 16}, 4097, false}, {{2, 96000, 24}, 9001, false},
      {{1, 192000, 24}, 5000, false}, {{2, 88200, 24}, 7000, true},  {{2, 176400, 16}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(base::WavFormat(c.spec).sampleRate);
    SCOPED_TRACE(c.spec.bitsPerSample * 10 + c.spec.channels + (c.twentyBits ? 1000 : 0));
    const Bytes audio = Audio(c.spec, c.frames, c.twentyBits);
    test::WriteBytes(dir / "a.wav",
                     test::RiffFile({test::Chunk("fmt ", test::FmtBody(c.spec, c.twentyBits,
                                                                       c.twentyBits ? 20 : 0)),
                                     test::Chunk("data", audio)}));
    ASSERT_EQ(test::EncodeFlac(dir.path(), dir / "a.wav", dir / "a.flac",
                               {"-T", "TITLE=Blue in Green", "-T", "artist=Bill"}),
              "");
    WavSource source;
    ASSERT_EQ(source.Open((dir / "a.flac").c_str()), 0) << static_cast<int>(source.openError);
    // A stream of 20 bits goes in as 20-bit audio.
    const uint16_t bits = c.twentyBits ? 20 : c.spec.bitsPerSample;
    EXPECT_EQ(source.Format(), (SourceFormat{c.spec.channels, c.spec.sampleRate, bits}));
    EXPECT_EQ(source.audio_bytes, audio.size());
    EXPECT_STREQ(source.container, "FLAC");
    EXPECT_EQ(source.tags.title, "Blue in Green");
    EXPECT_EQ(source.tags.artist, "Bill");
    ASSERT_TRUE(source.OpenAudio(true));
    EXPECT_EQ(ReadAll(source), audio);
    std::string why;
    EXPECT_TRUE(source.AudioIntact(&why)) << why;
  }
}

// A range of frames (a CUE sheet's track) starts inside a block and ends inside another.
TEST_F(FlacReaderTest, RangesOfFrames) {
  const test::WavSpec spec{2, 96000, 24};
  const Bytes audio = Audio(spec, 20000);
  test::WriteWav(dir / "a.wav", audio, spec);
  ASSERT_EQ(test::EncodeFlac(dir.path(), dir / "a.wav", dir / "a.flac"), "");
  const uint32_t frame = 6;
  for (const FrameRange range :
       {FrameRange{0, 5000}, FrameRange{4097, 9001}, FrameRange{13001, 0}}) {
    SCOPED_TRACE(range.first);
    WavSource source;
    ASSERT_EQ(source.Open((dir / "a.flac").c_str(), range), 0);
    ASSERT_TRUE(source.OpenAudio(true));
    const uint64_t end = range.count == 0 ? 20000 : range.first + range.count;
    EXPECT_EQ(ReadAll(source), Bytes(audio.begin() + static_cast<long>(range.first * frame),
                                     audio.begin() + static_cast<long>(end * frame)));
  }
  WavSource source;
  EXPECT_EQ(source.Open((dir / "a.flac").c_str(), FrameRange{19000, 1001}), 1);
  EXPECT_EQ(source.openError, WavOpenError::kOutsideFile);
}

// The header's fields at their places in a FLAC file that starts with its STREAMINFO block.
constexpr size_t kTotalSamplesAt = 8 + 13;  // 36 bits from the low half of this byte on
constexpr size_t kMd5At = 8 + 18;

TEST_F(FlacReaderTest, AudioThatIsNotWhatTheFilePromisedEndsShort) {
  const test::WavSpec spec{2, 44100, 16};
  const Bytes audio = Audio(spec, 30000);
  test::WriteWav(dir / "a.wav", audio, spec);
  ASSERT_EQ(test::EncodeFlac(dir.path(), dir / "a.wav", dir / "a.flac"), "");
  const Bytes flac = test::ReadBytes(dir / "a.flac");
  struct Case {
    const char* name;
    size_t at;  // the byte turned round
    const char* why;
  };
  const Case cases[] = {
      {"wrong MD5", kMd5At + 5, "does not match the MD5 signature"},
      {"damaged frame", flac.size() - 2000, "cannot be decoded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bad = flac;
    bad[c.at] ^= 0x5A;
    test::WriteBytes(dir / "bad.flac", bad);
    WavSource source;
    ASSERT_EQ(source.Open((dir / "bad.flac").c_str()), 0);
    ASSERT_TRUE(source.OpenAudio(true));
    const Bytes read = ReadAll(source);
    EXPECT_LT(read.size(), audio.size());
    std::string why;
    EXPECT_FALSE(source.AudioIntact(&why));
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
}

TEST_F(FlacReaderTest, Refusals) {
  const test::WavSpec spec{2, 44100, 16};
  test::WriteWav(dir / "a.wav", Audio(spec, 1000), spec);
  ASSERT_EQ(test::EncodeFlac(dir.path(), dir / "a.wav", dir / "a.flac"), "");
  Bytes unknown = test::ReadBytes(dir / "a.flac");
  unknown[kTotalSamplesAt] &= 0xF0;
  for (size_t i = kTotalSamplesAt + 1; i < kTotalSamplesAt + 5; ++i) unknown[i] = 0;
  test::WriteBytes(dir / "unknown.flac", unknown);
  // 22.05 kHz and 8 bits, encoded as they are.
  test::WriteWav(dir / "slow.wav", Audio({2, 22050, 16}, 1000), {2, 22050, 16});
  ASSERT_EQ(test::EncodeFlac(dir.path(), dir / "slow.wav", dir / "slow.flac"), "");
  test::WriteWav(dir / "narrow.wav", Audio({2, 44100, 8}, 1000), {2, 44100, 8});
  ASSERT_EQ(test::EncodeFlac(dir.path(), dir / "narrow.wav", dir / "narrow.flac"), "");
  test::WriteWav(dir / "six.wav", Audio({6, 48000, 16}, 1000), {6, 48000, 16});
  ASSERT_EQ(test::EncodeFlac(dir.path(), dir / "six.wav", dir / "six.flac", {"--channel-map=none"}),
            "");
  const std::pair<const char*, WavOpenError> cases[] = {
      {"unknown.flac", WavOpenError::kUnknownLength},
      {"slow.flac", WavOpenError::kUnsupportedRate},
      {"narrow.flac", WavOpenError::kUnsupportedWidth},
      {"six.flac", WavOpenError::kTooManyChannels},
  };
  for (const auto& [name, error] : cases) {
    SCOPED_TRACE(name);
    WavSource source;
    EXPECT_EQ(source.Open((dir / name).c_str()), 1);
    EXPECT_EQ(source.openError, error);
  }
}

}  // namespace
}  // namespace dvda
