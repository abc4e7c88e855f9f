// SPDX-License-Identifier: GPL-3.0-or-later
// AIFF and AIFC files built byte by byte: every form of PCM the reader takes, read in pieces of
// odd sizes so that big-endian samples are turned round across the pieces' edges, and the headers
// it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "dvda/WavFixture.h"
#include "dvda/WavSource.h"
#include "dvda/input/AiffReader.h"

namespace dvda {
namespace {

using Bytes = std::vector<uint8_t>;

// Shifting by 24, 16, 8 and then 0 bits puts the most significant byte first, the order AIFF uses
// for its numbers, whereas the Chunk helper for WAV files writes the lowest byte first.
void AppendBE32(Bytes& b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Builds the 80-bit extended number in which a COMM chunk holds its rate: a 16-bit sign and
// exponent biased by 16383, then a 64-bit mantissa whose leading one is stored explicitly. For
// 44100 the highest set bit is 15, so the exponent is 16398 (0x400E) and the mantissa is 44100
// shifted left by 48, starting 0xAC 0x44. The rate must not be 0, since the search for the top bit
// ends only at a set bit.
Bytes Extended(uint32_t rate) {
  int top = 31;
  while ((rate >> top) == 0) --top;
  Bytes b = {static_cast<uint8_t>((16383 + top) >> 8), static_cast<uint8_t>(16383 + top)};
  const uint64_t mantissa = uint64_t{rate} << (63 - top);
  for (int i = 7; i >= 0; --i) b.push_back(static_cast<uint8_t>(mantissa >> (8 * i)));
  return b;
}

// The length counts the body alone: a one-byte body is stored with length 1 although a pad byte
// follows to keep the next chunk on an even offset.
Bytes AiffChunk(const char* tag, const Bytes& body) {
  Bytes c(tag, tag + 4);
  AppendBE32(c, static_cast<uint32_t>(body.size()));
  c.insert(c.end(), body.begin(), body.end());
  if (body.size() & 1) c.push_back(0);
  return c;
}

// The test tables fill these fields by position, so their order matters.
struct AiffSpec {
  const char* form = "AIFF";
  const char* compression = "NONE";  // AIFC only
  uint16_t channels = 2;
  uint32_t rate = 44100;
  uint16_t sample_bits = 16;
  uint32_t frames = 0;  // 0: as many as the samples give
};

// A file of the form holding `le` (little-endian samples of the case's width) as it stores them.
Bytes AiffFile(const AiffSpec& spec, const Bytes& le, const std::vector<Bytes>& more = {}) {
  // Rounds up to whole bytes: 18, 20 and 24 bits all take three.
  const uint32_t sample_bytes = (spec.sample_bits + 7u) / 8u;
  const bool aifc = std::string(spec.form) == "AIFC";
  Bytes stored = le;
  // Only AIFC "sowt" stores samples little-endian; for the rest, each sample's bytes are reversed
  // in place, leaving the channel order alone.
  if (!(aifc && std::string(spec.compression) == "sowt"))
    for (size_t i = 0; i + sample_bytes <= stored.size(); i += sample_bytes)
      std::reverse(stored.begin() + static_cast<long>(i),
                   stored.begin() + static_cast<long>(i + sample_bytes));
  Bytes comm;
  comm.push_back(static_cast<uint8_t>(spec.channels >> 8));
  comm.push_back(static_cast<uint8_t>(spec.channels));
  // By default the count follows from the audio: 1600 bytes of 16-bit stereo give 400 frames. A
  // nonzero value lets a test claim a different number.
  AppendBE32(comm, spec.frames != 0
                       ? spec.frames
                       : static_cast<uint32_t>(le.size() / (sample_bytes * spec.channels)));
  comm.push_back(static_cast<uint8_t>(spec.sample_bits >> 8));
  comm.push_back(static_cast<uint8_t>(spec.sample_bits));
  const Bytes rate = Extended(spec.rate);
  comm.insert(comm.end(), rate.begin(), rate.end());
  if (aifc) {
    // AIFC extends the 18-byte COMM body with a four-character compression type and an empty,
    // padded name, making 24 bytes.
    comm.insert(comm.end(), spec.compression, spec.compression + 4);
    comm.insert(comm.end(), {0, 0});
  }
  // The eight zero bytes are the offset and block size, so samples start straight after them.
  Bytes ssnd(8, 0);
  ssnd.insert(ssnd.end(), stored.begin(), stored.end());
  Bytes body(spec.form, spec.form + 4);
  for (const Bytes& c : more) body.insert(body.end(), c.begin(), c.end());
  for (const Bytes& c : {AiffChunk("COMM", comm), AiffChunk("SSND", ssnd)})
    body.insert(body.end(), c.begin(), c.end());
  Bytes file = {'F', 'O', 'R', 'M'};
  // This length covers the form type and the chunks, but not the eight bytes of "FORM" and the
  // length itself.
  AppendBE32(file, static_cast<uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

TEST(AiffReader, SampleRatesAsExtendedNumbers) {
  for (const uint32_t rate : {44100u, 48000u, 88200u, 96000u, 176400u, 192000u, 1u})
    EXPECT_EQ(ExtendedToRate(Extended(rate).data()), rate);
  Bytes fraction = Extended(44100);
  // Byte 9 is the lowest of the mantissa, so the value is no longer a whole number and the
  // conversion gives 0.
  fraction[9] = 1;  // 44100 and a tiny bit
  EXPECT_EQ(ExtendedToRate(fraction.data()), 0u);
}

TEST(AiffReader, EveryFormOfPcm) {
  struct Case {
    const char* name;
    AiffSpec spec;
    uint16_t bits;  // as delivered
    const char* container;
  };
  const Case cases[] = {
      {"AIFF 16-bit stereo", {"AIFF", "", 2, 44100, 16}, 16, "AIFF"},
      {"AIFF 24-bit mono 96 kHz", {"AIFF", "", 1, 96000, 24}, 24, "AIFF"},
      {"AIFF 20 bits in three bytes", {"AIFF", "", 2, 48000, 20}, 20, "AIFF"},
      {"AIFF 18 bits in three bytes", {"AIFF", "", 1, 44100, 18}, 24, "AIFF"},
      {"AIFC NONE 24-bit 192 kHz", {"AIFC", "NONE", 2, 192000, 24}, 24, "AIFC"},
      {"AIFC twos 16-bit", {"AIFC", "twos", 2, 88200, 16}, 16, "AIFC"},
      {"AIFC sowt 16-bit", {"AIFC", "sowt", 2, 44100, 16}, 16, "AIFC"},
      {"AIFC sowt 24-bit mono", {"AIFC", "sowt", 1, 176400, 24}, 24, "AIFC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sized by the delivered width. The three-byte mono cases hold 2331 bytes, an odd count, so
    // their sound chunk ends in a pad byte that must not be read as audio.
    const Bytes audio = test::PatternAudio(c.spec.channels * ((c.bits + 7) / 8u) * 777, 11);
    test::ScratchDir dir;
    test::WriteBytes(dir / "a.aif",
                     AiffFile(c.spec, audio,
                              {AiffChunk("NAME", {'B', 'l', 'u', 'e'}), AiffChunk("AUTH", {'K'})}));
    WavSource source;
    ASSERT_EQ(source.Open((dir / "a.aif").c_str()), 0) << static_cast<int>(source.openError);
    EXPECT_EQ(source.Format(), (SourceFormat{c.spec.channels, c.spec.rate, c.bits}));
    EXPECT_STREQ(source.container, c.container);
    EXPECT_EQ(source.tags.title, "Blue");
    EXPECT_EQ(source.tags.artist, "K");
    ASSERT_TRUE(source.OpenAudio(true));
    Bytes read;
    // Seven is a multiple of neither two nor three, so pieces end inside samples of either size.
    uint8_t piece[7];
    for (size_t got; (got = source.ReadAudio(piece, sizeof piece)) > 0;)
      read.insert(read.end(), piece, piece + got);
    // Below a 20-bit sample's bits its file may hold anything: that is not audio, and reads as
    // zero (in pieces of 7 bytes, across the samples' edges).
    Bytes expected = audio;
    // Every third byte is the lowest of a little-endian sample, and its low four bits lie below
    // the 20. The 18-bit case is not masked: all 24 stored bits are expected back.
    if (c.bits == 20)
      for (size_t i = 0; i < expected.size(); i += 3) expected[i] &= 0xF0;
    EXPECT_EQ(read, expected);
  }
}

TEST(AiffReader, Refusals) {
  struct Case {
    const char* name;
    AiffSpec spec;
    WavOpenError error;
  };
  const Case cases[] = {
      {"floating-point AIFC", {"AIFC", "fl32", 2, 44100, 32}, WavOpenError::kNotPcm},
      {"8 bits", {"AIFF", "", 2, 44100, 8}, WavOpenError::kUnsupportedWidth},
      {"22.05 kHz", {"AIFF", "", 2, 22050, 16}, WavOpenError::kUnsupportedRate},
      {"six channels", {"AIFF", "", 6, 44100, 16}, WavOpenError::kTooManyChannels},
      // 1,000 frames of 4 bytes, but 400 frames in the sound chunk.
      {"more frames than the sound chunk holds",
       {"AIFF", "", 2, 44100, 16, 1000},
       WavOpenError::kDataBeyondFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScratchDir dir;
    test::WriteBytes(dir / "a.aif", AiffFile(c.spec, test::PatternAudio(1600)));
    WavSource source;
    EXPECT_EQ(source.Open((dir / "a.aif").c_str()), 1);
    EXPECT_EQ(source.openError, c.error);
  }
}

}  // namespace
}  // namespace dvda
