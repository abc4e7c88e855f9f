// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One line per command or ioctl a simulated drive answers (--log FILE): the drive, the command
// bytes or the ioctl's name, the data length and direction, the status and the sense.
// Every process of a run appends to the same file.

#include <cstddef>
#include <cstdint>
#include <string>

namespace simdrive {

class CommandLog {
 public:
  explicit CommandLog(const std::string& path);
  ~CommandLog();
  CommandLog(const CommandLog&) = delete;
  CommandLog& operator=(const CommandLog&) = delete;

  bool Enabled() const { return fd_ >= 0; }
  void Line(const std::string& text);

 private:
  int fd_ = -1;
};

// "46 02 00 00" for the bytes.
std::string HexBytes(const std::uint8_t* bytes, std::size_t count);

}  // namespace simdrive
