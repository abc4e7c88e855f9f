// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/FileIdentity.h"

#include <sys/stat.h>

namespace base {

namespace {
// Reduces a stat result to device and inode, so that paths and open descriptors compare by the
// file they reach.
FileIdentity Of(const struct stat& st) { return {st.st_dev, st.st_ino}; }
}  // namespace

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return Of(st);
}

std::optional<FileIdentity> IdentifyOpenFile(int fd) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
  return Of(st);
}

bool SameFile(const std::string& a, const std::string& b) {
  const auto first = IdentifyFile(a);
  // Two empty optionals compare equal, so without testing first two missing paths would pass for
  // one file.
  return first && first == IdentifyFile(b);
}

}  // namespace base
