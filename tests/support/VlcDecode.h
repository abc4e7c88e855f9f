// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// VLC as an outside player of the discs we write: a title set's AOB file decoded by cvlc into a
// WAV file of the group's own format, and the audio of that file. VLC refuses to run as root:
// there it runs as nobody, so the files it reads and the folder it writes must be open to
// nobody.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/CliRun.h"

namespace testing_support {

// Whether cvlc can run here (and runuser, to run it as nobody when we are root).
inline bool VlcAvailable() {
  const bool root = ::geteuid() == 0;
  return ::access("/usr/bin/cvlc", X_OK) == 0 &&
         (!root || ::access("/usr/sbin/runuser", X_OK) == 0);
}

// The data chunk of a WAV file's bytes (to the end of the file when its size is not filled in).
inline std::vector<uint8_t> WavDataChunk(const std::vector<uint8_t>& wav) {
  auto le32 = [&](size_t at) {
    return uint32_t{wav[at]} | uint32_t{wav[at + 1]} << 8 | uint32_t{wav[at + 2]} << 16 |
           uint32_t{wav[at + 3]} << 24;
  };
  for (size_t at = 12; at + 8 <= wav.size();) {
    const uint32_t n = le32(at + 4);
    if (std::equal(wav.begin() + static_cast<long>(at), wav.begin() + static_cast<long>(at) + 4,
                   "data")) {
      const size_t end = n == 0 || at + 8 + n > wav.size() ? wav.size() : at + 8 + n;
      return {wav.begin() + static_cast<long>(at) + 8, wav.begin() + static_cast<long>(end)};
    }
    at += 8 + size_t{n} + (n & 1);
  }
  return {};
}

// Decodes `aob` with cvlc into `out` (a WAV file of `bits`-bit little-endian samples and
// `channels` channels, at the disc's rate) and returns its audio; VLC's standard error goes into
// *log. The folder of `out` must be writable by nobody when we are root.
inline std::vector<uint8_t> DecodeAobWithVlc(const std::filesystem::path& aob,
                                             const std::filesystem::path& out, int bits,
                                             int channels, std::string* log) {
  std::vector<std::string> command;
  if (::geteuid() == 0) command = {"runuser", "-u", "nobody", "--"};
  const std::string codec = bits == 16 ? "s16l" : "s24l";
  // No samplerate in the chain: transcode would resample above 48 kHz.
  const std::vector<std::string> vlc = {"cvlc",
                                        "-q",
                                        "--no-interact",
                                        "--play-and-exit",
                                        aob.string(),
                                        "--sout",
                                        "#transcode{acodec=" + codec +
                                            ",channels=" + std::to_string(channels) +
                                            "}:std{access=file,mux=wav,dst=" + out.string() + "}",
                                        "vlc://quit"};
  command.insert(command.end(), vlc.begin(), vlc.end());
  const CliResult r = RunProgram(out.parent_path(), command);
  if (log != nullptr) *log = r.err;
  const std::string bytes = ReadText(out);
  return WavDataChunk(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace testing_support
