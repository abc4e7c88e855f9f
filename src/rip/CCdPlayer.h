// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The grab page's CD player: the selected drive opened as a "cdaudio" device under the alias
// ecdrom, driven by command strings. Every command's result is kept in lastError; failed play,
// stop, seek and position commands are shown to the user as an "MCI Error" box.

#include <cstdint>
#include <string>

namespace rip {

class CCdPlayer {
 public:
  // Opens the drive (its device node or CD image); a failure is only kept in lastError.
  explicit CCdPlayer(const std::string& driveName);
  // Stops a playing or paused device, then closes it.
  virtual ~CCdPlayer();
  CCdPlayer(const CCdPlayer&) = delete;
  CCdPlayer& operator=(const CCdPlayer&) = delete;

  bool IsMediaPresent();
  bool IsPlaying();
  bool IsPaused();
  bool IsReady();

  // Each returns 0, or the command's error after it was shown.
  uint32_t Play();
  // Plays from the page time value t (minutes x 6000 + seconds x 100 + third part): from its
  // minute and second, frame 30.
  uint32_t PlayFrom(int32_t t);
  // Stops and rewinds to the start of the disc.
  uint32_t Stop();

  // The position on the disc in whole seconds; 0 without a disc or after a failed command.
  int32_t PositionSeconds();
  // The same position as a page time value (hundredths, its frame converted).
  int32_t PositionTime();

  // With a disc: opens the tray. Without: closes it, and opens it again when closing returned
  // at once (the tray was closed already and simply empty).
  void ToggleDoor();

  // The "MCI Error" box for an error code: our text for it, or "Unknown error".
  static void ShowMciError(uint32_t error);

  uint32_t lastError = 0;

 private:
  uint32_t Send(const std::string& command, std::string* answer = nullptr, size_t chars = 0);
  std::string Mode();
};

}  // namespace rip
