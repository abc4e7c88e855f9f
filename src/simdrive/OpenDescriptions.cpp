// SPDX-License-Identifier: GPL-3.0-or-later
#include "simdrive/OpenDescriptions.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

namespace simdrive {

namespace {

// The closing dot keeps one drive's names apart from another's: "sr1." does not match a link of
// drive 10, which starts "sr10.".
std::string Prefix(const std::string& dir, int index) {
  return dir + "/opens/sr" + std::to_string(index) + ".";
}

// Shared by the threads of a process, so that two opens at once take different numbers; the pid in
// the name separates processes.
std::atomic<unsigned> gSequence{0};

}  // namespace

int OpenDescription(const std::string& dir, int index, int flags,
                    int (*openFile)(const char*, int, ...)) {
  const std::string state = dir + "/sr" + std::to_string(index) + ".state";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string link = Prefix(dir, index) + std::to_string(::getpid()) + "." +
                             std::to_string(gSequence.fetch_add(1));
    // A hard link is a second name for the same inode, so each open has its own name yet shares
    // the state file's contents.
    if (::link(state.c_str(), link.c_str()) != 0) {
      if (errno == EEXIST) continue;  // a process before this one had the same id
      return -1;
    }
    const int fd = openFile(link.c_str(), O_RDWR | (flags & O_CLOEXEC));
    // unlink may overwrite errno, and the caller needs the one openFile left.
    const int saved = errno;
    ::unlink(link.c_str());
    errno = saved;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

// Collects link names in a set, so a descriptor duplicated or inherited many times counts once.
// Matching is textual: `dir` must be spelled as /proc shows it, absolute and with symlinks
// resolved.
int CountDescriptions(const std::string& dir, int index) {
  const std::string prefix = Prefix(dir, index);
  std::set<std::string> opens;
  DIR* proc = ::opendir("/proc");
  if (!proc) return 0;
  while (const dirent* p = ::readdir(proc)) {
    if (p->d_name[0] < '0' || p->d_name[0] > '9') continue;
    const std::string fdDir = std::string("/proc/") + p->d_name + "/fd";
    DIR* fds = ::opendir(fdDir.c_str());
    if (!fds) continue;  // gone, or another user's
    while (const dirent* f = ::readdir(fds)) {
      if (f->d_name[0] == '.') continue;
      char target[4096];
      const std::string path = fdDir + "/" + f->d_name;
      // readlink adds no terminator; one byte of the buffer is kept for it.
      const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      target[n] = '\0';
      if (std::strncmp(target, prefix.c_str(), prefix.size()) != 0) continue;
      std::string name(target + prefix.size());
      // Once the link is removed, the kernel shows its name with " (deleted)" appended. Cutting at
      // the space gives the same name before and after the removal.
      if (const auto space = name.find(' '); space != std::string::npos) name.resize(space);
      opens.insert(name);
    }
    ::closedir(fds);
  }
  ::closedir(proc);
  return static_cast<int>(opens.size());
}

}  // namespace simdrive
