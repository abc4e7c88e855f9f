// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which file a path names: its device and inode, through symbolic links. Two paths that name the
// same file (a hard link, a symbolic link, "./a" and "a") have the same identity, so a run can
// tell that an output it is about to write is one of its inputs.

#include <sys/types.h>

#include <optional>
#include <string>

namespace base {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the file `path` names, links followed; nothing when it does not exist or
// cannot be looked at.
std::optional<FileIdentity> IdentifyFile(const std::string& path);
// The identity of an open file.
std::optional<FileIdentity> IdentifyOpenFile(int fd);

// Whether both paths name one existing file.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace base
