// SPDX-License-Identifier: GPL-3.0-or-later
#include "simdrive/PrivateDescriptor.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace simdrive {

int MakePrivateDescriptor(int fd) {
  if (fd < 0) return fd;
  // Below the process's limit, and well above the numbers programs choose themselves (bash
  // keeps its own from 10 and 255 up, which F_DUPFD moves past where they are taken).
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return fd;
  const rlim_t most = std::min<rlim_t>(limit.rlim_cur, 1024);
  if (most <= 64) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, static_cast<int>(most * 3 / 4));
  if (moved < 0) return fd;
  ::close(fd);
  return moved;
}

}  // namespace simdrive
