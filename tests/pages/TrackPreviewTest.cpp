// SPDX-License-Identifier: GPL-3.0-or-later
// The preview of a track's file: the stream the audio output is given holds exactly the track's
// samples at its own format (24-bit samples widened to 32 bits), a CUE sheet's track only its
// own frames; and, where the machine has an audio output, a track plays to its end and stops.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QIODevice>
#include <QTemporaryDir>
#include <QThread>
#include <fstream>
#include <vector>

#include "compilation/TrackCheck.h"
#include "dvda/WavFixture.h"
#include "pages/TrackPreview.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(QIODevice& stream) {
  Bytes all;
  char chunk[1000];  // not a whole number of 24-bit stereo frames: reads keep frames whole
  for (qint64 n; (n = stream.read(chunk, sizeof chunk)) > 0;)
    all.insert(all.end(), chunk, chunk + n);
  return all;
}

// 24-bit little-endian samples as the high three bytes of 32-bit ones.
Bytes Widened(const Bytes& packed) {
  Bytes wide;
  for (size_t i = 0; i + 3 <= packed.size(); i += 3)
    wide.insert(wide.end(), {0, packed[i], packed[i + 1], packed[i + 2]});
  return wide;
}

class TrackPreviewTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
  // The records the one input check makes of `path` (a CUE sheet: one per track).
  std::vector<compilation::TrackFile> Records(const std::string& path) {
    std::vector<compilation::TrackFile> records;
    EXPECT_FALSE(compilation::ReadTrackInput(path, compilation::Audience::Desktop, &records));
    return records;
  }
  QTemporaryDir dir;
};

TEST_F(TrackPreviewTest, TheStreamHoldsTheTracksSamplesInItsFormat) {
  const Bytes mono = dvda::test::PatternAudio(2 * 4801, 3);
  dvda::test::WriteWav(Path("mono.wav"), mono, {1, 48000, 16});
  // Two tracks of one second each at 24-bit 96 kHz stereo; the second is previewed.
  const Bytes album = dvda::test::PatternAudio(6 * 96000 * 2, 9);
  dvda::test::WriteWav(Path("album.wav"), album, {2, 96000, 24});
  std::ofstream(Path("album.cue")) << "FILE \"album.wav\" WAVE\n  TRACK 01 AUDIO\n"
                                      "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
                                      "    INDEX 01 00:01:00\n";
  struct Case {
    compilation::TrackFile track;
    int rate, channels;
    QAudioFormat::SampleFormat sampleFormat;
    Bytes expected;
  };
  const std::vector<compilation::TrackFile> cue = Records(Path("album.cue"));
  ASSERT_EQ(cue.size(), 2u);
  const std::vector<Case> cases = {
      {Records(Path("mono.wav")).at(0), 48000, 1, QAudioFormat::Int16, mono},
      {cue[1], 96000, 2, QAudioFormat::Int32,
       Widened(Bytes(album.begin() + 6 * 96000, album.end()))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(compilation::TrackLabel(c.track));
    QAudioFormat format;
    std::string why;
    const auto stream = pages::OpenPreviewStream(c.track, &format, &why);
    ASSERT_TRUE(stream) << why;
    EXPECT_EQ(format.sampleRate(), c.rate);
    EXPECT_EQ(format.channelCount(), c.channels);
    EXPECT_EQ(format.sampleFormat(), c.sampleFormat);
    const Bytes got = ReadAll(*stream);
    EXPECT_EQ(got.size(), c.expected.size());
    EXPECT_TRUE(got == c.expected);
  }
}

TEST_F(TrackPreviewTest, AFileThatCannotBeReadIsSaidAndNotPlayed) {
  dvda::test::WriteWav(Path("gone.wav"), Bytes(400));
  compilation::TrackFile track = Records(Path("gone.wav")).at(0);
  std::remove(Path("gone.wav").c_str());
  QAudioFormat format;
  std::string why;
  EXPECT_FALSE(pages::OpenPreviewStream(track, &format, &why));
  EXPECT_NE(why.find(Path("gone.wav") + ": "), std::string::npos) << why;
  pages::TrackPreview preview;
  why.clear();
  EXPECT_FALSE(preview.Play(track, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(preview.Playing());
}

TEST_F(TrackPreviewTest, ATrackPlaysToItsEndOrUntilStopped) {
  if (!pages::TrackPreview::OutputAvailable())
    GTEST_SKIP() << "no audio output device on this machine";
  dvda::test::WriteWav(Path("short.wav"), dvda::test::PatternAudio(6 * 9600), {2, 96000, 24});
  dvda::test::WriteWav(Path("long.wav"), dvda::test::PatternAudio(4 * 441000));
  const compilation::TrackFile shortTrack = Records(Path("short.wav")).at(0);
  const compilation::TrackFile longTrack = Records(Path("long.wav")).at(0);
  pages::TrackPreview preview;
  std::vector<bool> changes;
  QObject::connect(&preview, &pages::TrackPreview::playingChanged,
                   [&](bool playing) { changes.push_back(playing); });
  std::string why;
  ASSERT_TRUE(preview.Play(shortTrack, &why)) << why;
  EXPECT_TRUE(preview.IsPlaying(shortTrack));
  EXPECT_FALSE(preview.IsPlaying(longTrack));
  QElapsedTimer clock;
  clock.start();
  while (preview.Playing() && clock.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  EXPECT_FALSE(preview.Playing()) << "a 0.1 s track ends by itself";
  EXPECT_GE(clock.elapsed(), 90) << "and only once it has been played";
  ASSERT_TRUE(preview.Play(longTrack, &why)) << why;
  preview.Stop();
  EXPECT_FALSE(preview.Playing());
  EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
