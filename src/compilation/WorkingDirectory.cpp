// SPDX-License-Identifier: GPL-3.0-or-later
#include "compilation/WorkingDirectory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "advice/UserAdvice.h"
#include "base/UniqueFd.h"
#include "platform/MessageBox.h"

namespace compilation {
namespace {

// A directory opened for enumeration and for *at() calls; never through a final symbolic link.
constexpr int kOpenDirectory = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// How many following tick values a new run directory may take when its name is in use, and how
// often creation starts over when a concurrent sweep removed the base directory under it.
constexpr int kNameAttempts = 1000;
constexpr int kBaseAttempts = 5;

using base::UniqueFd;

// Enumerates the names in a directory (without "." and ".."). Reads through a handle of its own
// so that the caller's handle keeps its offset.
std::vector<std::string> EntryNames(int dirFd) {
  std::vector<std::string> names;
  UniqueFd own(::openat(dirFd, ".", kOpenDirectory));
  if (!own) return names;
  DIR* dir = ::fdopendir(own.get());
  if (dir == nullptr) return names;
  own.release();  // the directory stream closes it
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(dir);
  return names;
}

bool IsRealDirectoryAt(int parentFd, const std::string& name) {
  struct stat st {};
  return ::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

void DeleteContents(int dirFd);

// Removes the directory `name` of parentFd with its contents. Its contents are deleted through
// a handle opened without following links, so a name swapped for a link meanwhile leads nowhere
// else: the final removal of a link fails and the link stays.
void DeleteDirectoryAt(int parentFd, const std::string& name) {
  UniqueFd dir(::openat(parentFd, name.c_str(), kOpenDirectory));
  if (dir) DeleteContents(dir.get());
  ::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR);
}

void DeleteContents(int dirFd) {
  for (const std::string& name : EntryNames(dirFd)) {
    if (IsRealDirectoryAt(dirFd, name)) {
      DeleteDirectoryAt(dirFd, name);
    } else {
      ::unlinkat(dirFd, name.c_str(), 0);  // a file, or a link removed as a link
    }
  }
}

// The base directory, if it is safe to work in: a real directory (not a link) owned by us.
UniqueFd OpenBase(const std::string& basePath) {
  UniqueFd fd(::open(basePath.c_str(), kOpenDirectory));
  if (!fd) return {};
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return {};
  // Ours, but opened up (by hand, or made under another umask): closed to others again before
  // anything is put in it.
  if ((st.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0) return {};
  return fd;
}

// Holds the base directory's own lock. Creation takes it between making a run directory and
// locking its flag, the sweep while it probes: so a sweep never sees a new run directory whose
// flag is not yet locked, and never deletes it as stale.
class BaseLock {
 public:
  explicit BaseLock(int baseFd) : fd_(baseFd) { ::flock(fd_, LOCK_EX); }
  ~BaseLock() { ::flock(fd_, LOCK_UN); }
  BaseLock(const BaseLock&) = delete;
  BaseLock& operator=(const BaseLock&) = delete;

 private:
  int fd_;
};

// A new run directory in the base, with its flag created and locked.
struct RunDirectory {
  enum class Failed { Nothing, Directory, Flag };
  Failed failed = Failed::Directory;
  std::string name;
  UniqueFd flag;
};

RunDirectory MakeRunDirectory(const std::string& basePath) {
  RunDirectory run;
  for (int attempt = 0; attempt < kBaseAttempts; ++attempt) {
    ::mkdir(basePath.c_str(), 0700);  // normally it exists already
    UniqueFd base = OpenBase(basePath);
    if (!base) {
      // A closing instance's sweep may remove the base between the two calls: make it again.
      struct stat st {};
      if (::lstat(basePath.c_str(), &st) != 0 && errno == ENOENT) continue;
      return run;
    }

    BaseLock lock(base.get());
    // A run directory takes the tick's value as its name, or the next free value: another
    // instance may have started in the same millisecond.
    int error = EEXIST;
    const std::uint64_t tick = MillisecondTick();
    for (int k = 0; k < kNameAttempts && error == EEXIST; ++k) {
      run.name = std::to_string(tick + static_cast<std::uint64_t>(k));
      error = ::mkdirat(base.get(), run.name.c_str(), 0700) == 0 ? 0 : errno;
    }
    if (error == ENOENT) continue;  // a sweep removed the base meanwhile: make it again
    if (error != 0) return run;

    run.failed = RunDirectory::Failed::Flag;
    UniqueFd dir(::openat(base.get(), run.name.c_str(), kOpenDirectory));
    if (!dir) return run;
    UniqueFd flag(::openat(dir.get(), kFlagName,
                           O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!flag || ::flock(flag.get(), LOCK_EX | LOCK_NB) != 0) return run;
    run.flag = std::move(flag);
    run.failed = RunDirectory::Failed::Nothing;
    return run;
  }
  return run;
}

}  // namespace

std::string TemporaryPath() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string path = (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : "/var/tmp";
  if (path.back() != '/') path += '/';
  return path;
}

std::string BaseDirectoryPath() {
  return TemporaryPath() + "Merivox-" + std::to_string(::geteuid());
}

std::uint64_t MillisecondTick() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
         static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000u;
}

void DeleteTree(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::size_t slash = trimmed.rfind('/');
  std::string parent = slash == std::string::npos ? "." : trimmed.substr(0, slash);
  if (parent.empty()) parent = "/";
  const std::string name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return;

  UniqueFd parentFd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parentFd || !IsRealDirectoryAt(parentFd.get(), name)) return;
  DeleteDirectoryAt(parentFd.get(), name);
}

void SweepStaleDirectories() { SweepStaleDirectories(BaseDirectoryPath()); }

void SweepStaleDirectories(const std::string& basePath) {
  UniqueFd base = OpenBase(basePath);
  if (!base) return;

  // A stale run directory stays locked by us (its probed flag) until it is deleted, so that
  // another sweep leaves it to this one.
  struct Stale {
    std::string name;
    UniqueFd probe;
  };
  std::vector<Stale> stale;
  {
    BaseLock lock(base.get());
    for (const std::string& name : EntryNames(base.get())) {
      if (!IsRealDirectoryAt(base.get(), name)) {
        ::unlinkat(base.get(), name.c_str(), 0);
        continue;
      }
      UniqueFd dir(::openat(base.get(), name.c_str(), kOpenDirectory));
      if (!dir) continue;
      // Opening creates a missing flag and never truncates one. A flag that cannot be opened
      // (a link, a directory) proves nothing, and the directory stays.
      // Without waiting: a FIFO planted as the flag would otherwise hold the sweep (and the base
      // lock with it) until someone opened it for reading. Anything but a regular file stays.
      UniqueFd probe(::openat(dir.get(), kFlagName,
                              O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
      if (!probe) continue;
      struct stat st {};
      if (::fstat(probe.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (::flock(probe.get(), LOCK_EX | LOCK_NB) != 0) continue;  // a running instance holds it
      stale.push_back({name, std::move(probe)});
    }
  }
  for (Stale& entry : stale) DeleteDirectoryAt(base.get(), entry.name);
  stale.clear();
  ::rmdir(basePath.c_str());  // fails, and is ignored, while anything is left in it
}

WorkingDirectory::WorkingDirectory(std::function<void()> requestClose, void* owner)
    : requestClose_(std::move(requestClose)), owner_(owner) {}

WorkingDirectory::~WorkingDirectory() {
  if (flagHandle_) ReleaseWorkingDirectory();
}

bool WorkingDirectory::CreateWorkingDirectory() {
  if (flagHandle_) return true;

  const std::string basePath = BaseDirectoryPath();
  RunDirectory run = MakeRunDirectory(basePath);
  if (run.failed == RunDirectory::Failed::Nothing) {
    basePath_ = basePath;
    dirPath_ = basePath + "/" + run.name;
    flagHandle_ = std::move(run.flag);
    return true;
  }

  // The boxes come after the base lock is dropped: a box waits for the user, and other
  // instances must not wait with it. Without a run directory there can be no lock file
  // either: the user sees both messages, one after the other, and the program closes.
  const auto show = [this](const char* text, const std::string& advice) {
    platform::ShowMessageBox({.text = advice::WithAdvice(text, advice),
                              .caption = platform::kAppTitle,
                              .buttons = platform::Buttons::Ok,
                              .icon = platform::Icon::Error,
                              .owner = owner_});
  };
  dirPath_.clear();
  if (run.failed == RunDirectory::Failed::Directory)
    show(kCreateDirectoryError, advice::AdviceForNoWorkingDirectory(basePath));
  show(kCreateFlagError, advice::AdviceForNoLockFile(basePath));
  if (requestClose_) requestClose_();
  return false;
}

void WorkingDirectory::ReleaseWorkingDirectory() {
  flagHandle_.reset();
  SweepStaleDirectories(basePath_.empty() ? BaseDirectoryPath() : basePath_);
}

}  // namespace compilation
