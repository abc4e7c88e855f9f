// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/OutputFile.h"

namespace base {

std::string InputFile::Reason() const {
  if (refusedKind != 0) return std::string(FileKindText(refusedKind)) + ", not a regular file";
  return std::strerror(error != 0 ? error : EBADF);
}

InputFile OpenInputFile(const std::string& path) {
  InputFile input;
  struct stat st {};
  // Looked at before it is opened: opening a device can do things to it.
  if (::stat(path.c_str(), &st) != 0) {
    input.error = errno;
    return input;
  }
  if (!S_ISREG(st.st_mode)) {
    input.refusedKind = st.st_mode & S_IFMT;
    return input;
  }
  // Without blocking all the same: the name may have been swapped for a FIFO meanwhile.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    input.error = errno;
    return input;
  }
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    input.refusedKind = st.st_mode & S_IFMT;
    if (input.refusedKind == 0) input.refusedKind = S_IFIFO;
    return input;
  }
  // Reads of a regular file never wait for data, but the flag is not left on for others.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) (void)::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  input.fd = std::move(fd);
  return input;
}

std::string ResolveInputPath(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char real[PATH_MAX];
  return ::realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
}

}  // namespace base
