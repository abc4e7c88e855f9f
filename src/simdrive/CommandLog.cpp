// SPDX-License-Identifier: GPL-3.0-or-later
#include "simdrive/CommandLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "simdrive/PrivateDescriptor.h"

namespace simdrive {

CommandLog::CommandLog(const std::string& path) {
  // An empty path leaves fd_ at -1, so Enabled is false and Line does nothing.
  if (!path.empty())
    fd_ = MakePrivateDescriptor(
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
}

CommandLog::~CommandLog() {
  if (fd_ >= 0) ::close(fd_);
}

void CommandLog::Line(const std::string& text) {
  if (fd_ < 0) return;
  // The newline joins the text before the write, so that a single call carries the whole line.
  const std::string line = text + "\n";
  // One write per line: with O_APPEND, lines of several processes do not interleave.
  (void)!::write(fd_, line.data(), line.size());
}

std::string HexBytes(const std::uint8_t* bytes, std::size_t count) {
  std::string text;
  char byte[4];
  for (std::size_t i = 0; i < count; ++i) {
    // The longest piece, a space and two digits, fills the four bytes with its terminator.
    std::snprintf(byte, sizeof byte, i ? " %02x" : "%02x", bytes[i]);
    text += byte;
  }
  return text;
}

}  // namespace simdrive
