// SPDX-License-Identifier: GPL-3.0-or-later
#include "rip/CCdPlayer.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include "platform/CdAudioMedium.h"
#include "platform/Mci.h"
#include "platform/MessageBox.h"
#include "rip/CdPlayerMedium.h"

namespace rip {

CCdPlayer::CCdPlayer(const std::string& driveName) {
  // The "cdaudio" device plays what the kit reads from the drive.
  static std::once_flag installed;
  // The opener is set for the whole process, so once is enough for all players, but it has to be
  // in place before the first open command.
  std::call_once(installed, [] { platform::SetCdAudioMediumOpener(&OpenCdPlayerMedium); });
  Send("open " + driveName + " type cdaudio alias ecdrom");
}

CCdPlayer::~CCdPlayer() {
  // Each of these tests sends a status command of its own and so overwrites lastError.
  if (IsReady() && (IsPaused() || IsPlaying())) Send("stop ecdrom");
  Send("close ecdrom");
}

uint32_t CCdPlayer::Send(const std::string& command, std::string* answer, size_t chars) {
  // Status queries overwrite lastError too, so a caller that needs a command's error must read it
  // before sending another.
  lastError = platform::MciSendString(command, answer, chars);
  return lastError;
}

std::string CCdPlayer::Mode() {
  std::string answer;
  // The empty string matches no mode, so after a failed query both IsPlaying and IsPaused are
  // false.
  if (Send("status ecdrom mode wait", &answer, 64) != 0) return {};
  return answer;
}

bool CCdPlayer::IsMediaPresent() {
  std::string answer;
  return Send("status ecdrom media present", &answer, 16) == 0 && answer == "true";
}

bool CCdPlayer::IsPlaying() { return Mode() == "playing"; }
bool CCdPlayer::IsPaused() { return Mode() == "paused"; }

bool CCdPlayer::IsReady() {
  std::string answer;
  // Checks the error itself instead of using Mode(), whose empty answer on failure would pass for
  // ready here.
  return Send("status ecdrom mode wait", &answer, 64) == 0 && answer != "not ready";
}

uint32_t CCdPlayer::Play() {
  if (Send("play ecdrom") != 0) ShowMciError(lastError);
  return lastError;
}

uint32_t CCdPlayer::PlayFrom(int32_t t) {
  char command[64];
  // t = 12345 gives 2 minutes and 345 / 100 = 3 seconds, so "02:03:30"; the remaining 45
  // hundredths are dropped.
  std::snprintf(command, sizeof command, "play ecdrom from %02d:%02d:30", t / 6000,
                (t % 6000) / 100);
  if (Send(command) != 0) ShowMciError(lastError);
  return lastError;
}

uint32_t CCdPlayer::Stop() {
  // The rewind is sent only after a successful stop, so lastError belongs to the command that
  // failed and one box at most is shown.
  if (Send("stop ecdrom") == 0) Send("seek ecdrom to start");
  if (lastError != 0) ShowMciError(lastError);
  return lastError;
}

int32_t CCdPlayer::PositionSeconds() { return PositionTime() / 100; }

int32_t CCdPlayer::PositionTime() {
  if (!IsMediaPresent()) return 0;
  std::string answer;
  if (Send("status ecdrom position", &answer, 16) != 0) {
    ShowMciError(lastError);
    return 0;
  }
  // mm:ss:ff
  auto digits = [&](size_t at) {
    // A field missing from a short answer counts as 0.
    if (answer.size() < at + 2) return 0;
    return (answer[at] - '0') * 10 + (answer[at + 1] - '0');
  };
  // "02:03:45" gives 12000 + 300 + 4500 / 75 = 12360. Multiplying before dividing keeps the
  // fraction, and the last frame, 74, gives 98, so frames never carry into the seconds.
  return digits(0) * 6000 + digits(3) * 100 + digits(6) * 100 / 75;
}

void CCdPlayer::ToggleDoor() {
  if (IsMediaPresent()) {
    Send("Set ecdrom Door Open wait");
    return;
  }
  // The time taken tells whether the tray moved. The "wait" in the command matters: without it the
  // call could return before the tray is in, and a closing tray would be opened again.
  auto t0 = std::chrono::steady_clock::now();
  Send("Set ecdrom Door Closed wait");
  if (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(500))
    Send("Set ecdrom Door Open wait");
}

void CCdPlayer::ShowMciError(uint32_t error) {
  std::string text;
  // The fallback keeps the box from being empty for a code that has no text.
  if (!platform::MciGetErrorString(error, &text, 128)) text = "Unknown error";
  platform::ShowMessageBox({.text = text,
                            .caption = "MCI Error",
                            .buttons = platform::Buttons::Ok,
                            .icon = platform::Icon::Error,
                            .owner = nullptr});
}

}  // namespace rip
