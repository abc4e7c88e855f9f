// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/OutputFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/FileIdentity.h"

namespace base {

namespace {

constexpr const char* kTemporarySuffix = ".merivox-part";
// How often opening starts over when the temporary file changed between its open and its lock.
constexpr int kOpenAttempts = 8;

std::string Reason(int err) { return std::strerror(err); }

// `path` with a final symbolic link followed (all of them, to the file it finally names).
bool Resolve(const std::string& path, std::string* resolved, std::string* error) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
    *resolved = path;
    return true;
  }
  char real[PATH_MAX];
  if (::realpath(path.c_str(), real) == nullptr) {
    *error = path + " is a symbolic link to a missing file";
    return false;
  }
  *resolved = real;
  return true;
}

// Empties a file unless it is empty already.
bool EmptyFile(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  return st.st_size == 0 || ::ftruncate(fd, 0) == 0;
}

}  // namespace

const char* FileKindText(unsigned mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return "a regular file";
    case S_IFDIR:
      return "a directory";
    case S_IFIFO:
      return "a FIFO";
    case S_IFCHR:
    case S_IFBLK:
      return "a device";
    case S_IFSOCK:
      return "a socket";
    case S_IFLNK:
      return "a symbolic link";
    default:
      return "not a regular file";
  }
}

std::string OutputFile::TemporaryPathFor(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return folder + "." + name + kTemporarySuffix;
}

bool OutputFile::CheckTarget(const std::string& userTarget, std::string* error) {
  std::string target;
  unsigned mode = 0;
  return Check(userTarget, &target, &mode, error);
}

bool OutputFile::Check(const std::string& userTarget, std::string* target, unsigned* mode,
                       std::string* error) {
  if (userTarget.empty()) {
    *error = "no output file named";
    return false;
  }
  if (!Resolve(userTarget, target, error)) return false;
  struct stat st {};
  *mode = 0644;
  if (::stat(target->c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      *error = userTarget + " is " + FileKindText(st.st_mode) + ", not a regular file";
      return false;
    }
    *mode = st.st_mode & 07777;  // a replaced file keeps its permissions
    return true;
  }
  if (errno != ENOENT) {
    *error = "cannot write " + userTarget + ": " + Reason(errno);
    return false;
  }
  // A new file: its folder must be there.
  const std::size_t slash = target->rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : target->substr(0, slash);
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = "cannot write " + userTarget + ": " + Reason(ENOENT);
    return false;
  }
  return true;
}

std::unique_ptr<OutputFile> OutputFile::Open(const std::string& userTarget, std::string* error) {
  std::string target;
  unsigned mode = 0;
  if (!Check(userTarget, &target, &mode, error)) return nullptr;

  const std::string temporary = TemporaryPathFor(target);
  const std::string inUse = userTarget + " is in use: another run is writing it";
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) {
      // Either another run writes the target now (its lock says so) or a run was killed while it
      // wrote, leaving its temporary file: that one is taken over.
      fd = ::open(temporary.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0 && errno == ENOENT) continue;
    }
    if (fd < 0) {
      *error = "cannot write " + userTarget + ": " + Reason(errno);
      return nullptr;
    }
    struct stat own {};
    if (::fstat(fd, &own) != 0 || !S_ISREG(own.st_mode)) {
      ::close(fd);
      *error = "cannot write " + userTarget + ": " + temporary + " is in the way (" +
               FileKindText(own.st_mode) + ")";
      return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      ::close(fd);
      *error = err == EWOULDBLOCK ? inUse : "cannot lock " + userTarget + ": " + Reason(err);
      return nullptr;
    }
    // The lock is only worth something on the file that still has the temporary name: a writer
    // that finished meanwhile renamed it into place. A file left over is emptied; an empty one
    // is not truncated, since ext4 then flushes all that is written to it at close.
    if (IdentifyFile(temporary) != IdentifyOpenFile(fd) || !EmptyFile(fd)) {
      ::close(fd);
      continue;
    }
    (void)::fchmod(fd, mode);
    return std::unique_ptr<OutputFile>(new OutputFile(fd, target, temporary));
  }
  *error = inUse;
  return nullptr;
}

OutputFile::~OutputFile() {
  Discard();
  if (fd_ >= 0) ::close(fd_);
}

bool OutputFile::StillOurs() const {
  struct stat st {};
  return ::lstat(temporary_.c_str(), &st) == 0 &&
         IdentifyOpenFile(fd_) == FileIdentity{st.st_dev, st.st_ino};
}

bool OutputFile::Commit(std::string* error) {
  if (done_) {
    *error = "cannot write " + target_ + ": already done";
    return false;
  }
  if (!StillOurs()) {
    done_ = true;
    *error = "cannot write " + target_ + ": its temporary file " + temporary_ + " was removed";
    return false;
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    *error = "cannot write " + target_ + ": " + Reason(errno);
    Discard();
    return false;
  }
  done_ = true;
  return true;
}

void OutputFile::Discard() {
  if (done_) return;
  done_ = true;
  // Only the file this object made (or took over) goes; whatever replaced it stays.
  if (StillOurs()) ::unlink(temporary_.c_str());
}

}  // namespace base
