// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/CdAudioMedium.h"
#include "platform/Mci.h"
#include "platform/Mixer.h"
#include "rip/CdPlayerMedium.h"
#include "support/CueImage.h"

namespace fs = std::filesystem;
using platform::MciSendString;

namespace {

// Three audio tracks of 10, 20 and 5 seconds after a 4-second data track.
class MciTest : public ::testing::Test {
 protected:
  // Each test starts with the image open under the alias ecdrom and a clock that stands still
  // until the test moves it. The clock, tray delay and opener are set before the open command.
  void SetUp() override {
    // The trailing " dir" puts a space in the image path, so the open command has to take
    // everything up to "type" as the device name. The process id keeps parallel runs apart.
    dir_ = fs::temp_directory_path() / ("mci-test-" + std::to_string(::getpid()) + " dir");
    cue_ = cue_image::Write(dir_, "disc", {{300, false}, {750}, {1500}, {375}});
    platform::SetMciClock([this] { return now_; });
    platform::SetMciImageTrayClose_ms(600);
    // The device plays from the medium the CD player gives it: the image read through the kit.
    platform::SetCdAudioMediumOpener(&rip::OpenCdPlayerMedium);
    // The mixer layout is shared by the whole process, and the output test below replaces it, so
    // each test installs the default again.
    platform::mixer::InstallLayout(platform::mixer::DefaultLayout());
    ASSERT_EQ(Send("open " + cue_.string() + " type cdaudio alias ecdrom"), 0u);
  }
  void TearDown() override {
    // Closed first, while the image still exists and the clock can still be read. The clock
    // function holds this fixture's address, so it must be cleared before the fixture is
    // destroyed.
    MciSendString("close ecdrom");
    platform::SetMciClock(nullptr);
    platform::SetMciPcmOutputFactory(nullptr);
    platform::SetCdAudioMediumOpener(nullptr);
    fs::remove_all(dir_);
  }
  uint32_t Send(const std::string& command) { return MciSendString(command); }
  std::string Ask(const std::string& command) {
    std::string answer;
    // 64 is the room for the answer. A command that fails marks the test as failed but does not
    // end it; the caller still gets whatever answer was left.
    EXPECT_EQ(MciSendString(command, &answer, 64), 0u) << command;
    return answer;
  }

  fs::path dir_, cue_;
  // Milliseconds. Only the tests move it, so positions come out exact however slowly the test
  // runs.
  int64_t now_ = 1'000'000;
};

// Positions are minutes:seconds:frames, 75 frames to the second, and count the two seconds before
// the first track. The data track therefore starts at 00:02:00, the first audio track at 00:06:00,
// and the disc ends at 2 + 4 + 10 + 20 + 5 = 41 seconds.
TEST_F(MciTest, PlaysByTheClockAndStopsAtTheEndOfTheDisc) {
  EXPECT_EQ(Ask("status ecdrom media present"), "true");
  EXPECT_EQ(Ask("status ecdrom mode wait"), "stopped");
  ASSERT_EQ(Send("seek ecdrom to start"), 0u);
  EXPECT_EQ(Ask("status ecdrom position"), "00:06:00");  // the first audio track

  ASSERT_EQ(Send("play ecdrom from 00:16:30"), 0u);
  // Commands, aliases and keywords match without regard to case, and a trailing "wait" does not
  // change the answer.
  EXPECT_EQ(Ask("Status ECDROM Mode Wait"), "playing");
  // 2500 ms are 187.5 frames, or 2 seconds and 37 whole frames; added to 00:16:30 that gives
  // 00:18:67, the half frame being dropped.
  now_ += 2500;
  EXPECT_EQ(Ask("status ecdrom position"), "00:18:67");
  ASSERT_EQ(Send("stop ecdrom"), 0u);
  // Time that passes after a stop must not move the position.
  now_ += 5000;
  EXPECT_EQ(Ask("status ecdrom position"), "00:18:67");
  EXPECT_EQ(Ask("status ecdrom mode"), "stopped");

  // Without "from" play goes on where it stopped, then runs out at the end of the last track.
  ASSERT_EQ(Send("play ecdrom"), 0u);
  // Only about 22 seconds are left from 00:18:67, so a minute runs well past the end: the position
  // stays at the end of the disc and the mode turns to stopped without a stop command.
  now_ += 60'000;
  EXPECT_EQ(Ask("status ecdrom mode wait"), "stopped");
  EXPECT_EQ(Ask("status ecdrom position"), "00:41:00");
}

// Each row has one thing wrong. Among the positions, 60:00:00 lies beyond the disc, frame 80 is
// above the highest frame number, 74, and 1:2:3:4 has a field too many. /dev/null/none cannot
// exist, since /dev/null is not a directory.
TEST_F(MciTest, RejectsBadCommandsWithTheirErrors) {
  struct Case {
    const char* command;
    uint32_t error;
  } cases[] = {
      {"fly ecdrom", platform::kMciErrUnrecognizedCommand},
      {"", platform::kMciErrUnrecognizedCommand},
      {"play other", platform::kMciErrInvalidAlias},
      {"status ecdrom", platform::kMciErrMissingParameter},
      {"status ecdrom colour", platform::kMciErrUnrecognizedKeyword},
      {"play ecdrom from 60:00:00", platform::kMciErrOutOfRange},
      {"play ecdrom from 00:10:80", platform::kMciErrOutOfRange},
      {"play ecdrom from 1:2:3:4", platform::kMciErrOutOfRange},
      {"seek ecdrom to middle", platform::kMciErrOutOfRange},
      {"set ecdrom door ajar", platform::kMciErrUnrecognizedKeyword},
      {"open /dev/null/none type cdaudio alias x", platform::kMciErrInvalidDeviceName},
      {"open /tmp type waveaudio alias x", platform::kMciErrUnsupportedDeviceType},
  };
  for (const auto& c : cases) EXPECT_EQ(Send(c.command), c.error) << c.command;
  // SetUp has already opened this alias, so the same command that worked there is refused here.
  EXPECT_EQ(Send("open " + cue_.string() + " type cdaudio alias ecdrom"),
            platform::kMciErrDuplicateAlias);

  std::string answer = "x";
  // "stopped" has seven characters and needs an eighth place for the terminator: a size of 7 is an
  // error, not a shortened answer.
  EXPECT_EQ(MciSendString("status ecdrom mode", &answer, 7), platform::kMciErrAnswerOverflow);
  EXPECT_EQ(MciSendString("status ecdrom mode", &answer, 8), 0u);
  EXPECT_EQ(answer, "stopped");

  std::string text;
  EXPECT_TRUE(platform::MciGetErrorString(platform::kMciErrDeviceNotReady, &text, 128));
  EXPECT_FALSE(text.empty());
  // Error texts, unlike answers, are cut to fit: a size of 6 leaves five characters and the
  // terminator.
  EXPECT_TRUE(platform::MciGetErrorString(platform::kMciErrDeviceNotReady, &text, 6));
  EXPECT_EQ(text.size(), 5u);
  // An unknown code returns false and also empties the text left by the call before.
  EXPECT_FALSE(platform::MciGetErrorString(12345, &text, 128));
  EXPECT_TRUE(text.empty());
}

// Opening the tray during play ends the play: once closed again the drive is stopped and does not
// resume.
TEST_F(MciTest, TrayOfAnImageDriveTakesTheDiscOutAndClosingTakesTime) {
  ASSERT_EQ(Send("play ecdrom from 00:07:00"), 0u);
  ASSERT_EQ(Send("Set ecdrom Door Open wait"), 0u);
  EXPECT_EQ(Ask("status ecdrom media present"), "false");
  EXPECT_EQ(Ask("status ecdrom mode wait"), "open");
  EXPECT_EQ(Send("play ecdrom"), platform::kMciErrDeviceNotReady);
  std::string msf;
  EXPECT_EQ(MciSendString("status ecdrom position", &msf, 16), platform::kMciErrDeviceNotReady);

  auto closeTakes = [&] {
    // Measured in real time, as the tray delay of 600 ms set in SetUp really holds up the command;
    // now_ does not move here.
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Send("Set ecdrom Door Closed wait"), 0u);
    return std::chrono::steady_clock::now() - t0;
  };
  EXPECT_GE(closeTakes(), std::chrono::milliseconds(600));
  EXPECT_EQ(Ask("status ecdrom media present"), "true");
  EXPECT_EQ(Ask("status ecdrom mode wait"), "stopped");
  EXPECT_LT(closeTakes(), std::chrono::milliseconds(500));  // already closed: nothing moves
}

TEST_F(MciTest, OutputGetsTheSectorsFromThePlayPositionAtTheLineVolume) {
  std::shared_ptr<platform::MciPcmFeed> feed;
  // The factory keeps the feed for the test, which then reads it in place of an audio device. It
  // refers to a local variable, so it must not be called once the test body has ended.
  platform::SetMciPcmOutputFactory([&](std::shared_ptr<platform::MciPcmFeed> f) {
    feed = f;
    return std::make_unique<platform::MciPcmOutput>();
  });
  // Halve the right channel of the compact-disc line.
  auto layout = platform::mixer::DefaultLayout();
  // 65535 is full volume, so 32768 is half.
  layout[0].destinations[0].sources[1].values = {65535, 32768};
  platform::mixer::InstallLayout(layout);

  ASSERT_EQ(Send("play ecdrom from 00:40:74 to 00:41:00"), 0u);  // the disc's last sector
  ASSERT_TRUE(feed);
  // Room for three sectors, so that a read running past the end of the range would show in the
  // returned size.
  std::vector<uint8_t> pcm(3 * cue_image::kSector_bytes);
  ASSERT_EQ(feed->Read(pcm.data(), pcm.size()), cue_image::kSector_bytes);  // ends with the range
  // 00:40:74 is frame 3074 counted from 00:00:00; less the 150 frames before the first track it is
  // sector 2924, the last of the image's 2925.
  const uint32_t sector = 40 * 75 + 74 - 150;
  // The first two and the last of a sector's 588 stereo samples, each four bytes: left then right,
  // low byte first.
  for (uint32_t i : {0u, 1u, 587u}) {
    int16_t l = static_cast<int16_t>(pcm[i * 4] | pcm[i * 4 + 1] << 8);
    int16_t r = static_cast<int16_t>(pcm[i * 4 + 2] | pcm[i * 4 + 3] << 8);
    EXPECT_EQ(l, cue_image::Left(sector, i));
    EXPECT_EQ(r, cue_image::Right(sector, i) / 2) << i;
  }
}

}  // namespace
