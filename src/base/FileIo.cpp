// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/FileIo.h"

#include <unistd.h>

#include <cerrno>

namespace base {

// Repeats write, read or pread until the whole size is moved, a call fails or the file ends. Both
// readers share one loop and differ in the call they hand it: ReadAll advances the descriptor's
// own position, ReadAllAt leaves it alone.
bool WriteAll(int fd, const void* bytes, std::size_t size) {
  const auto* at = static_cast<const std::uint8_t*>(bytes);
  while (size > 0) {
    const ssize_t n = ::write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

namespace {

template <typename ReadSome>
std::size_t ReadUntilEnd(void* into, std::size_t size, ReadSome readSome) {
  auto* at = static_cast<std::uint8_t*>(into);
  std::size_t done = 0;
  // A read at the file's end sets no errno, so a value left from earlier would look like an error.
  errno = 0;
  while (done < size) {
    const ssize_t n = readSome(at + done, size - done, done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace

std::size_t ReadAll(int fd, void* into, std::size_t size) {
  return ReadUntilEnd(into, size, [fd](std::uint8_t* to, std::size_t bytes, std::size_t) {
    return ::read(fd, to, bytes);
  });
}

std::size_t ReadAllAt(int fd, void* into, std::size_t size, std::uint64_t offset) {
  return ReadUntilEnd(into, size,
                      [fd, offset](std::uint8_t* to, std::size_t bytes, std::size_t done) {
                        // With 100 of 300 bytes read from offset 1000, this asks for 200 at 1100.
                        return ::pread(fd, to, bytes, static_cast<off_t>(offset + done));
                      });
}

}  // namespace base
