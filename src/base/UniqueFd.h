// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A POSIX file descriptor owned by one object: closed exactly once, on every path, unless it is
// released to another owner first.

#include <unistd.h>

#include <utility>

namespace base {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }
  // Closes what it holds (if anything) and takes fd.
  void reset(int fd = -1) {
    const int old = std::exchange(fd_, fd);
    if (old >= 0) ::close(old);
  }
  // Closes now; false when nothing was open or close reported an error (for a written file, a
  // late write error that must not pass for success).
  bool Close() {
    const int old = std::exchange(fd_, -1);
    return old >= 0 && ::close(old) == 0;
  }

 private:
  int fd_ = -1;
};

}  // namespace base
