// SPDX-License-Identifier: GPL-3.0-or-later
// The DVD-Video zone read back by outside readers: lsdvd and dvdunauthor for its titles and
// chapters, VLC for what a DVD player plays (from the first-play program on, title after title),
// sox for the reference a resampled or AC-3 zone is held against.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "dvdv/DvdauthorProject.h"
#include "dvdv/VideoZoneJob.h"
#include "dvdv/ZoneOracles.h"

namespace dvdv {
namespace {

using dvdv::test::HaveProgram;
using testing_support::TempDir;

struct Format {
  uint32_t rate = 48000;
  uint16_t bits = 16;
  uint16_t channels = 2;
};

// Groups of tracks of the given lengths (seconds), written as sine WAVs of the group's format.
struct Compilation {
  std::vector<ZoneGroup> groups;
  std::vector<std::vector<std::vector<uint8_t>>> audio;  // [group][track]
};
Compilation MakeCompilation(const std::filesystem::path& dir,
                            const std::vector<std::pair<Format, std::vector<double>>>& groups) {
  Compilation c;
  for (size_t g = 0; g < groups.size(); ++g) {
    const Format f = groups[g].first;
    c.groups.emplace_back();
    c.audio.emplace_back();
    for (size_t t = 0; t < groups[g].second.size(); ++t) {
      const std::string path =
          (dir / ("g" + std::to_string(g + 1) + "t" + std::to_string(t + 1) + ".wav")).string();
      c.audio[g].push_back(
          test::Sine(f.rate, f.bits, f.channels, groups[g].second[t], 300.0 + 110 * t + 50 * g));
      dvda::test::WriteWav(path, c.audio[g].back(), {f.channels, f.rate, f.bits});
      c.groups[g].tracks.push_back({path, ""});
    }
  }
  return c;
}

// The errors libavcodec and libavformat report while it is alive (the muxer's "buffer
// underflow" among them: audio that its model of a player's buffer would not have in time).
class LibavErrors {
 public:
  LibavErrors() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      text_.clear();
    }
    av_log_set_callback(&LibavErrors::Take);
  }
  ~LibavErrors() { av_log_set_callback(av_log_default_callback); }
  std::string Text() {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }

 private:
  static void Take(void*, int level, const char* format, va_list args) {
    if (level > AV_LOG_ERROR) return;
    std::string line(512, '\0');
    const int n = std::vsnprintf(line.data(), line.size(), format, args);
    line.resize(n > 0 ? std::min(static_cast<size_t>(n), line.size() - 1) : 0);
    std::lock_guard<std::mutex> lock(mutex_);
    text_ += line;
  }
  static inline std::mutex mutex_;
  static inline std::string text_;
};

// Authors the zone into dir/VIDEO_TS; libav reports no error on the way.
void Author(const ZoneOptions& options, const Compilation& c, const std::filesystem::path& dir) {
  VideoZoneJob job(options, c.groups);
  std::string error;
  ASSERT_TRUE(job.Check(&error)) << error;
  LibavErrors libav;
  ASSERT_TRUE(job.Author(dir.string(), &error)) << error;
  EXPECT_EQ(libav.Text(), "");
  ASSERT_FALSE(job.Files().empty());
  EXPECT_EQ(job.Files().front().name, "VIDEO_TS.IFO");
  // Nothing but the zone is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename(), "VIDEO_TS") << entry.path();
}

TEST(VideoZoneFormat, RatesAndWidthsOfTheZone) {
  struct Case {
    ZoneAudio audio;
    uint32_t rate;
    uint16_t bits, channels;
    uint32_t wantRate;
    uint16_t want_bits;
  };
  // LPCM keeps a stereo source's width (20 bits go as 24); mono and AC-3 are 16-bit.
  const Case cases[] = {
      {ZoneAudio::kLpcm, 44100, 16, 2, 48000, 16},  {ZoneAudio::kLpcm, 48000, 24, 2, 48000, 24},
      {ZoneAudio::kLpcm, 88200, 16, 2, 96000, 16},  {ZoneAudio::kLpcm, 96000, 24, 2, 96000, 24},
      {ZoneAudio::kLpcm, 176400, 24, 2, 96000, 24}, {ZoneAudio::kLpcm, 192000, 16, 1, 96000, 16},
      {ZoneAudio::kLpcm, 96000, 24, 1, 96000, 16},  {ZoneAudio::kLpcm, 44100, 20, 2, 48000, 24},
      {ZoneAudio::kAc3, 44100, 24, 2, 48000, 16},   {ZoneAudio::kAc3, 192000, 16, 1, 48000, 16},
  };
  for (const Case& c : cases) {
    const ZoneAudioFormat f = ZoneFormatFor(c.audio, c.rate, c.bits, c.channels);
    EXPECT_EQ(f.sampleRate, c.wantRate) << c.rate << " Hz, " << c.bits << "-bit";
    EXPECT_EQ(f.bitsPerSample, c.want_bits) << c.rate << " Hz, " << c.bits << "-bit";
    EXPECT_EQ(f.channels, c.channels);
  }
}

TEST(VideoZoneFormat, DiscOrderOfTheFiles) {
  EXPECT_EQ(VideoTsDiscOrder({"VTS_02_0.BUP", "VTS_01_1.VOB", "VIDEO_TS.BUP", "VTS_02_1.VOB",
                              "VTS_01_0.BUP", "VTS_01_0.IFO", "VTS_02_0.IFO", "VIDEO_TS.IFO",
                              "VTS_01_2.VOB"}),
            (std::vector<std::string>{"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO",
                                      "VTS_01_1.VOB", "VTS_01_2.VOB", "VTS_01_0.BUP",
                                      "VTS_02_0.IFO", "VTS_02_1.VOB", "VTS_02_0.BUP"}));
}

TEST(VideoZoneJob, RefusesAGroupOfMixedFormats) {
  TempDir dir;
  const std::string a = (dir.path() / "a.wav").string(), b = (dir.path() / "b.wav").string();
  dvda::test::WriteWav(a, test::Sine(48000, 16, 2, 0.2, 440), {2, 48000, 16});
  dvda::test::WriteWav(b, test::Sine(44100, 16, 2, 0.2, 440), {2, 44100, 16});
  VideoZoneJob job({ZoneAudio::kLpcm, VideoStandard::kPal}, {{"", {{a, ""}, {b, ""}}}});
  std::string error;
  EXPECT_FALSE(job.Check(&error));
  EXPECT_NE(error.find(b + ": a group's tracks must share one format"), std::string::npos) << error;
}

// lsdvd lists a title per group and a chapter per track, each within one video frame of its
// track; dvdunauthor reads the structure back.
TEST(VideoZoneReaders, LsdvdListsATitlePerGroupAndAChapterPerTrack) {
  if (!HaveProgram("lsdvd") || !HaveProgram("dvdauthor") || !HaveProgram("dvdunauthor"))
    GTEST_SKIP() << "lsdvd and dvdauthor are not installed";
  struct Case {
    const char* name;
    ZoneOptions options;
    std::vector<std::pair<Format, std::vector<double>>> groups;
    const char* audio;  // what lsdvd lists of a title's audio
  };
  const Case cases[] = {
      {"PAL, LPCM 48 kHz, two groups",
       {ZoneAudio::kLpcm, VideoStandard::kPal},
       {{{48000, 16, 2}, {2.0, 0.7, 1.9}}, {{48000, 16, 2}, {1.5}}},
       "Format: lpcm , Frequency: 48000, Quantization: 16bit, Channels: 2"},
      {"NTSC, AC-3 from 44.1 kHz",
       {ZoneAudio::kAc3, VideoStandard::kNtsc},
       {{{44100, 16, 2}, {1.3, 2.2, 0.9}}},
       "Format: ac3"},
      // Two title sets (the groups' LPCM differs), so the titles are chained through the manager.
      {"PAL, LPCM 96 kHz 16-bit mono after 48 kHz stereo",
       {ZoneAudio::kLpcm, VideoStandard::kPal},
       {{{48000, 16, 2}, {0.8}}, {{88200, 24, 1}, {1.0, 1.7}}},
       "Quantization: 16bit, Channels: 1"},
      // lsdvd 0.17 lists every LPCM rate as 48000; the title set's attributes say 96 kHz.
      {"NTSC, LPCM 96 kHz 24-bit from 176.4 kHz",
       {ZoneAudio::kLpcm, VideoStandard::kNtsc},
       {{{176400, 24, 2}, {0.9, 1.2}}},
       "Format: lpcm , Frequency: 48000, Quantization: 24bit, Channels: 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Compilation comp = MakeCompilation(dir.path(), c.groups);
    const std::filesystem::path disc = dir.path() / "disc";
    std::filesystem::create_directory(disc);
    Author(c.options, comp, disc);
    std::string listing;
    const auto titles = test::ListWithLsdvd(dir.path(), disc.string(), &listing);
    ASSERT_EQ(titles.size(), c.groups.size()) << listing;
    EXPECT_NE(listing.rfind(c.audio), std::string::npos) << listing;
    const PictureFormat picture = PictureFormatFor(c.options.standard);
    const double frame = static_cast<double>(picture.frameRateDen) / picture.frameRateNum;
    for (size_t g = 0; g < titles.size(); ++g) {
      ASSERT_EQ(titles[g].chapter_seconds.size(), c.groups[g].second.size()) << listing;
      for (size_t t = 0; t < titles[g].chapter_seconds.size(); ++t)
        EXPECT_NEAR(titles[g].chapter_seconds[t], c.groups[g].second[t], frame + 0.001)
            << "title " << g + 1 << " chapter " << t + 1 << "\n"
            << listing;
    }
    const std::filesystem::path back = dir.path() / "back";
    std::filesystem::create_directory(back);
    const auto r = testing_support::RunProgram(back, {"sh", "-c", "cd \"$0\" && dvdunauthor \"$1\"",
                                                      back.string(), (disc / "VIDEO_TS").string()});
    EXPECT_EQ(r.status, 0) << r.all();
    const std::string xml = testing_support::ReadText(back / "dvdauthor.xml");
    size_t pgcs = 0;
    for (size_t at = 0; (at = xml.find("<pgc", at)) != std::string::npos; ++at) ++pgcs;
    EXPECT_GE(pgcs, c.groups.size()) << xml;
    EXPECT_NE(xml.find("jump title 1"), std::string::npos) << xml;
  }
}

std::vector<uint8_t> Concatenated(const Compilation& c) {
  std::vector<uint8_t> all;
  for (const auto& group : c.audio)
    for (const auto& track : group) all.insert(all.end(), track.begin(), track.end());
  return all;
}

bool HavePlayer() {
  return HaveProgram("cvlc") && HaveProgram("runuser") && HaveProgram("dvdauthor");
}

// The tracks' audio as the zone carries it at their own rate: 16- and 24-bit stereo as it is,
// 24-bit mono rounded to 16 bits; a 24-bit group of an odd frame count ends with one zero frame.
std::vector<uint8_t> ZoneLpcm(const Compilation& c, const std::vector<Format>& formats) {
  std::vector<uint8_t> want;
  for (size_t g = 0; g < c.audio.size(); ++g) {
    const Format f = formats[g];
    const uint16_t zone_bits =
        ZoneFormatFor(ZoneAudio::kLpcm, f.rate, f.bits, f.channels).bitsPerSample;
    size_t frames = 0;
    for (const auto& track : c.audio[g]) {
      frames += track.size() / (f.bits / 8 * f.channels);
      if (f.bits == zone_bits) {
        want.insert(want.end(), track.begin(), track.end());
        continue;
      }
      for (size_t i = 0; i + 2 < track.size(); i += 3) {
        const int32_t v = static_cast<int32_t>(
            uint32_t{track[i]} << 8 | uint32_t{track[i + 1]} << 16 | uint32_t{track[i + 2]} << 24);
        const auto rounded =
            static_cast<int16_t>(std::min<int64_t>((int64_t{v} + 0x8000) >> 16, 32767));
        want.insert(want.end(),
                    {static_cast<uint8_t>(rounded), static_cast<uint8_t>(rounded >> 8)});
      }
    }
    if (zone_bits == 24 && frames % 2 != 0) want.insert(want.end(), size_t{3} * f.channels, 0);
  }
  return want;
}

// LPCM at 48 and 96 kHz plays sample for sample what the tracks hold, title after title from
// the first-play program on.
TEST(VideoZoneReaders, VlcPlaysLpcmSampleForSample) {
  if (!HavePlayer()) GTEST_SKIP() << "VLC or dvdauthor is not installed";
  struct Case {
    const char* name;
    std::vector<std::pair<Format, std::vector<double>>> groups;
  };
  // Lengths of an odd number of sample frames at 48 and 96 kHz.
  const double odd48 = 0.5 + 1.5 / 48000, odd96 = 0.3 + 1.5 / 96000;
  const Case cases[] = {
      {"48 kHz, two groups", {{{48000, 16, 2}, {1.2, 0.9}}, {{48000, 16, 2}, {1.1}}}},
      {"96 kHz 24-bit", {{{96000, 24, 2}, {1.0, 0.6}}}},
      {"48 kHz 24-bit, odd tracks and group", {{{48000, 24, 2}, {odd48, 0.7, odd48}}}},
      {"96 kHz 24-bit, an odd track, an even group", {{{96000, 24, 2}, {odd96, 0.4, odd96}}}},
      {"48 kHz mono", {{{48000, 16, 1}, {0.8, 0.5}}}},
      {"96 kHz 24-bit mono", {{{96000, 24, 1}, {0.6, odd96}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const Compilation comp = MakeCompilation(dir.path(), c.groups);
    const std::filesystem::path disc = dir.path() / "disc";
    std::filesystem::create_directory(disc);
    Author({ZoneAudio::kLpcm, VideoStandard::kPal}, comp, disc);
    test::OpenToEveryone(dir.path());
    const std::string out = (dir.path() / "played.wav").string();
    const Format f = c.groups[0].first;
    const uint16_t zone_bits =
        ZoneFormatFor(ZoneAudio::kLpcm, f.rate, f.bits, f.channels).bitsPerSample;
    const auto r = test::PlayDvdWithVlc(dir.path(), disc.string(), out, zone_bits, f.channels);
    const test::WavData played = test::ReadWav(out);
    ASSERT_FALSE(played.audio.empty()) << r.all();
    std::vector<Format> formats;
    for (const auto& group : c.groups) formats.push_back(group.first);
    const std::vector<uint8_t> want = ZoneLpcm(comp, formats);
    EXPECT_EQ(played.rate, f.rate);
    EXPECT_EQ(played.bits, zone_bits);
    EXPECT_EQ(played.audio.size(), want.size());
    EXPECT_TRUE(played.audio == want) << "the played audio differs from the tracks";
  }
}

// Groups of different LPCM rates lie in title sets of their own; the manager's menu chains them,
// so a player goes on from the first title set's title to the second's.
TEST(VideoZoneReaders, VlcGoesOnAcrossTitleSets) {
  if (!HavePlayer()) GTEST_SKIP() << "VLC or dvdauthor is not installed";
  TempDir dir;
  const Compilation comp =
      MakeCompilation(dir.path(), {{{48000, 16, 2}, {0.6}}, {{96000, 16, 2}, {0.6}}});
  const std::filesystem::path disc = dir.path() / "disc";
  std::filesystem::create_directory(disc);
  Author({ZoneAudio::kLpcm, VideoStandard::kPal}, comp, disc);
  test::OpenToEveryone(dir.path());
  const auto r = testing_support::RunProgram(
      dir.path(), {"runuser", "-u", "nobody", "--", "cvlc", "-vv", "--intf", "dummy", "--no-video",
                   "--aout", "dummy", "dvd://" + disc.string(), "vlc://quit"});
  // dvdnav's log of the title set changes it follows.
  EXPECT_NE(r.err.find("vtsN=1"), std::string::npos) << r.err.substr(0, 4000);
  EXPECT_NE(r.err.find("vtsN=2"), std::string::npos) << "the second title set was not reached";
}

// A resampled zone (44.1 kHz to 48 kHz LPCM, 16- and 24-bit) and an AC-3 zone play what sox
// makes of the tracks at 48 kHz, above a signal-to-noise ratio: LPCM differs only by the last
// bit's rounding, AC-3 by its coding noise.
TEST(VideoZoneReaders, VlcPlaysResampledAndAc3AudioCloseToSox) {
  if (!HavePlayer() || !HaveProgram("sox")) GTEST_SKIP() << "VLC, dvdauthor or sox is missing";
  struct Case {
    ZoneAudio audio;
    uint16_t bits;
    double minSnr_dB;
  };
  for (const Case c : {Case{ZoneAudio::kLpcm, 16, 80.0}, Case{ZoneAudio::kLpcm, 24, 110.0},
                       Case{ZoneAudio::kAc3, 16, 40.0}}) {
    SCOPED_TRACE(std::string(ZoneAudioName(c.audio)) + ", " + std::to_string(c.bits) + "-bit");
    TempDir dir;
    const Compilation comp = MakeCompilation(dir.path(), {{{44100, c.bits, 2}, {1.5, 1.0}}});
    const std::filesystem::path disc = dir.path() / "disc";
    std::filesystem::create_directory(disc);
    Author({c.audio, VideoStandard::kPal}, comp, disc);
    test::OpenToEveryone(dir.path());
    const std::string out = (dir.path() / "played.wav").string();
    const auto r = test::PlayDvdWithVlc(dir.path(), disc.string(), out, c.bits, 2);
    const test::WavData played = test::ReadWav(out);
    ASSERT_FALSE(played.audio.empty()) << r.all();
    EXPECT_EQ(played.rate, 48000u);
    EXPECT_EQ(played.bits, c.bits);

    const std::string source = (dir.path() / "source.wav").string();
    const std::string reference = (dir.path() / "reference.wav").string();
    dvda::test::WriteWav(source, Concatenated(comp), {2, 44100, c.bits});
    const auto s = testing_support::RunProgram(
        dir.path(),
        {"sox", source, "-b", std::to_string(c.bits), reference, "rate", "-v", "48000"});
    ASSERT_EQ(s.status, 0) << s.all();
    const test::WavData want = test::ReadWav(reference);
    // VLC drops an AC-3 frame here and there (at the start and where a chapter's cell begins:
    // the disc's stream holds every frame), so the comparison runs in windows of 43 ms, each
    // aligned on its own near where the window before was.
    const long window = 2048;
    long shift = 0;
    std::vector<double> snrs;
    const long frames = static_cast<long>(want.Samples() / 2);
    snrs.push_back(test::WindowSnr(want, played, window, window, 0, 2 * 1536, &shift));
    for (long at = 2 * window; at + 2 * window < frames; at += window)
      snrs.push_back(test::WindowSnr(want, played, at, window, shift, 1536 + 64, &shift));
    std::sort(snrs.begin(), snrs.end());
    ASSERT_FALSE(snrs.empty());
    std::printf("%s %d-bit against sox: median %.1f dB, lowest %.1f dB\n", ZoneAudioName(c.audio),
                c.bits, snrs[snrs.size() / 2], snrs.front());
    EXPECT_GT(snrs[snrs.size() / 2], c.minSnr_dB);
    if (c.audio == ZoneAudio::kLpcm) {
      EXPECT_GT(snrs.front(), c.minSnr_dB);
      EXPECT_EQ(shift, 0) << "the resampled audio is delayed";
    }
    // The tracks' length at 48 kHz: exact but for the resampler's rounding, or within the two
    // AC-3 frames VLC drops.
    EXPECT_NEAR(static_cast<double>(played.Samples() / 2), static_cast<double>(want.Samples() / 2),
                c.audio == ZoneAudio::kAc3 ? 2 * 1536 : 2);
  }
}

}  // namespace
}  // namespace dvdv
