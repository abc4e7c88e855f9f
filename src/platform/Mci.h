// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Our media control interface: a string-command interpreter for one device type, "cdaudio",
// which plays the audio tracks of a CD drive (/dev/sr*) or of an audio-CD image (CUE/BIN)
// digitally: sectors are read from the medium the installed opener gives (CdAudioMedium.h) and
// handed to a PCM output (Qt Multimedia in the desktop program). Where no output is installed the
// device still keeps its mode and position, silently, by the clock.
//
// Commands understood (keywords are case-insensitive, "wait" is accepted everywhere):
//   open <drive> type cdaudio alias <alias>
//   close <alias>
//   status <alias> media present        -> "true" / "false"
//   status <alias> mode                 -> "playing", "stopped", "not ready", "open"
//   status <alias> position             -> "mm:ss:ff" on the whole disc
//   play <alias> [from mm:ss:ff] [to mm:ss:ff]
//   stop <alias>
//   seek <alias> to start | end | mm:ss:ff
//   set <alias> door open | closed
// Positions are minutes:seconds:frames of the whole disc, where 00:02:00 is the first sector of
// the program area (75 frames a second).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Error codes of MciSendString (0 is success).
enum MciError : uint32_t {
  kMciOk = 0,
  kMciErrInvalidAlias = 257,
  kMciErrUnrecognizedKeyword = 259,
  kMciErrUnrecognizedCommand = 261,
  kMciErrHardware = 262,
  kMciErrInvalidDeviceName = 263,
  kMciErrAnswerOverflow = 268,
  kMciErrMissingParameter = 273,
  kMciErrDeviceNotReady = 276,
  kMciErrOutOfRange = 282,
  kMciErrUnsupportedDeviceType = 287,
  kMciErrDuplicateAlias = 289,
};

// Sends one command. The answer of a status command is written to *answer when it has fewer
// than answerChars characters (room for the terminating zero of the caller's buffer), else the
// command fails with kMciErrAnswerOverflow. answer may be null for commands without one.
uint32_t MciSendString(std::string_view command, std::string* answer = nullptr,
                       std::size_t answerChars = 0);

// The text for an error code, cut to maxChars - 1 characters; false for a code we have no text
// for (the text is then left empty).
bool MciGetErrorString(uint32_t error, std::string* text, std::size_t maxChars);

// Where the PCM of a playing device goes: 44100 Hz, 16-bit little-endian stereo. The device
// starts one output per play command and destroys it at stop; the output pulls its data with
// the feed it is given (from any thread), which returns 0 at the end of the play range.
class MciPcmFeed {
 public:
  virtual ~MciPcmFeed() = default;
  virtual std::size_t Read(uint8_t* out, std::size_t bytes) = 0;
};
class MciPcmOutput {
 public:
  virtual ~MciPcmOutput() = default;
};
using MciPcmOutputFactory =
    std::function<std::unique_ptr<MciPcmOutput>(std::shared_ptr<MciPcmFeed> feed)>;

// Installs the PCM output used by later play commands; an empty factory plays silently.
void SetMciPcmOutputFactory(MciPcmOutputFactory factory);

// Whether play commands are heard: the probe installed with the output tells whether the machine
// has an audio output device; without a probe (no output installed) nothing is heard.
bool MciSoundOutputAvailable();
void SetMciSoundOutputProbe(std::function<bool()> probe);

// The clock the devices measure playback with, in milliseconds; an empty function restores the
// monotonic clock. Tests move time by hand.
void SetMciClock(std::function<int64_t()> now_ms);

// How long a closing tray of an image drive takes, in milliseconds (a real tray takes about a
// second, and callers tell a closed tray from an open one by how fast closing returns).
void SetMciImageTrayClose_ms(int ms);

}  // namespace platform
