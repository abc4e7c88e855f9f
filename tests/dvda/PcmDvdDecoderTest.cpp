// SPDX-License-Identifier: GPL-3.0-or-later
// 20-bit audio as a decoder that is not ours reads it: libavcodec's DVD LPCM decoder (pcm_dvd)
// takes 20-bit samples in groups of two frames, the high 16 bits of every sample as big-endian
// words, then their low four bits two samples to a byte, the earlier in the high half: the
// groups the packer writes. Each audio packet's payload of an authored group goes to it
// behind a DVD-Video LPCM header that says 20 bits, and the samples must come out exactly as
// they went in, then at most the one zero frame that completes an odd group. extract restores
// with the packer's own tables and so cannot see a fault in the layout; this can.

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "dvda/AuthoringJob.h"
#include "dvda/PackReader.h"
#include "dvda/WavFixture.h"

namespace dvda {
namespace {

constexpr int32_t kMax20 = (1 << 19) - 1, kMin20 = -(1 << 19);

// Samples of 20 bits, interleaved: the extremes and the values next to zero first (a sign or
// nibble fault shows there at once), then a spread of values from a fixed generator.
std::vector<int32_t> Samples(size_t count, uint32_t seed) {
  std::vector<int32_t> s = {kMax20, kMin20, 0, -1, 1, 0x12345, -0x54321, 0x0000F, -0x10};
  s.resize(std::min(s.size(), count));
  uint32_t x = seed;
  while (s.size() < count) {
    x = x * 1664525u + 1013904223u;
    s.push_back(static_cast<int32_t>(x >> 12) + kMin20);  // 20 random bits, signed
  }
  return s;
}

// A WAV file's bytes of those samples: three bytes each, little-endian, the 20 bits at the top.
std::vector<uint8_t> WavBytes(const std::vector<int32_t>& samples) {
  std::vector<uint8_t> out;
  for (int32_t v : samples) {
    const uint32_t u = static_cast<uint32_t>(v) << 4;
    out.insert(out.end(), {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16)});
  }
  return out;
}

// pcm_dvd's decoder, fed packets of a 3-byte DVD-Video LPCM header and the audio after it.
class PcmDvd {
 public:
  explicit PcmDvd(uint32_t channels) : channels_(channels) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_PCM_DVD);
    if (!codec) return;
    ctx_ = avcodec_alloc_context3(codec);
    if (ctx_ && avcodec_open2(ctx_, codec, nullptr) < 0) avcodec_free_context(&ctx_);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
  }
  ~PcmDvd() {
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&ctx_);
  }
  PcmDvd(const PcmDvd&) = delete;
  PcmDvd& operator=(const PcmDvd&) = delete;
  bool Open() const { return ctx_ && frame_ && packet_; }

  // Decodes one packet's audio, appending the samples (the top 20 bits of S32) to `out`.
  void Decode(const uint8_t* audio, size_t bytes, std::vector<int32_t>* out) {
    ASSERT_EQ(av_new_packet(packet_, static_cast<int>(3 + bytes)), 0);
    // First byte: no emphasis, not muted, frame number 0. Second: quantization 20 bits (1),
    // 48 kHz (0; the rate does not touch the samples), channels - 1. Third: no dynamic range
    // control.
    packet_->data[0] = 0x00;
    packet_->data[1] = static_cast<uint8_t>(0x40 | (channels_ - 1));
    packet_->data[2] = 0x80;
    std::copy(audio, audio + bytes, packet_->data + 3);
    ASSERT_EQ(avcodec_send_packet(ctx_, packet_), 0);
    av_packet_unref(packet_);
    while (avcodec_receive_frame(ctx_, frame_) == 0) {
      ASSERT_EQ(frame_->format, AV_SAMPLE_FMT_S32);
      ASSERT_EQ(frame_->ch_layout.nb_channels, static_cast<int>(channels_));
      const auto* s = reinterpret_cast<const int32_t*>(frame_->data[0]);
      for (size_t i = 0; i < size_t(frame_->nb_samples) * channels_; ++i) {
        EXPECT_EQ(s[i] & 0xFFF, 0) << "sample " << out->size() << " has bits below its 20";
        out->push_back(s[i] >> 12);
      }
      av_frame_unref(frame_);
    }
  }

 private:
  uint32_t channels_;
  AVCodecContext* ctx_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
};

// Mono and stereo, each at two rates, odd and even frame counts, every group several packs
// long, so that groups meet pack boundaries and the first pack's shorter payload.
TEST(PcmDvdDecoder, DecodesAuthoredTwentyBitGroupsToTheInputSamples) {
  struct Case {
    uint32_t rate;
    uint16_t channels;
    size_t frames;
  };
  const Case cases[] = {
      {44100, 2, 2001},
      {96000, 2, 4000},
      {48000, 1, 3000},
      {192000, 1, 4801},
  };
  {
    PcmDvd probe(1);
    if (!probe.Open()) GTEST_SKIP() << "this libavcodec has no pcm_dvd decoder";
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels, " +
                 std::to_string(c.frames) + " frames");
    const std::vector<int32_t> input = Samples(c.frames * c.channels, c.rate + c.channels);
    test::ScratchDir dir;
    test::WriteWav(dir / "a.wav", WavBytes(input), {c.channels, c.rate, 20});
    AuthoringJob job{AuthoringJob::FormatPerGroup{}};
    ASSERT_EQ(job.AddTrack(1, dir / "a.wav"), 0) << job.LastRefusalText();
    ASSERT_EQ(job.CreateDVDAudio(dir.path()), 0) << job.FailureText();
    const std::vector<uint8_t> aob = test::ReadBytes(dir / "AUDIO_TS/ATS_01_1.AOB");

    PcmDvd decoder(c.channels);
    ASSERT_TRUE(decoder.Open());
    std::vector<int32_t> decoded;
    size_t payload_bytes = 0;
    for (size_t k = 0; k < test::PackCount(aob); ++k) {
      const test::PackView pack = test::Pack(aob, k);
      decoder.Decode(pack.Payload(), pack.Payload_bytes(), &decoded);
      payload_bytes += pack.Payload_bytes();
    }
    // The payloads hold whole groups of two frames (5 bytes a channel), the last one completed
    // by a zero frame where the count is odd, and nothing after it.
    const size_t groups = (c.frames + 1) / 2;
    ASSERT_EQ(payload_bytes, groups * 5 * c.channels);
    // The decoder takes mono in blocks of two groups and keeps an odd last group back until a
    // block is whole: a group of zeros after the audio completes it here.
    size_t flushed_frames = 0;
    if (c.channels == 1 && groups % 2 == 1) {
      const uint8_t zeros[5] = {};
      decoder.Decode(zeros, sizeof zeros, &decoded);
      flushed_frames = 2;
    }

    std::vector<int32_t> expected = input;
    expected.resize((2 * groups + flushed_frames) * c.channels, 0);
    ASSERT_EQ(decoded.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
      ASSERT_EQ(decoded[i], expected[i]) << "sample " << i << " (frame " << i / c.channels << ")";
  }
}

}  // namespace
}  // namespace dvda
