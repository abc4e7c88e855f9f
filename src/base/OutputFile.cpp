// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "base/FileIdentity.h"

namespace base {

namespace {

constexpr const char* kTemporarySuffix = ".merivox-part";
constexpr std::size_t kRandomChars = 12;
// How often opening starts over when a name it made was taken or removed meanwhile.
constexpr int kOpenAttempts = 8;
// The most symbolic links followed from the name the user gave to the file written.
constexpr int kMostLinks = 40;

std::string Reason(int err) { return std::strerror(err); }

// Twelve letters and digits nobody can guess.
std::string RandomChars() {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kRandomChars] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // No random source: the clock and the process still make a name no one planted in advance
    // likely; the exclusive create makes it safe either way.
    auto seed = static_cast<unsigned long long>(
                    std::chrono::steady_clock::now().time_since_epoch().count()) ^
                (static_cast<unsigned long long>(::getpid()) << 32);
    for (unsigned char& b : bytes) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      b = static_cast<unsigned char>(seed >> 56);
    }
  }
  std::string text;
  for (unsigned char b : bytes) text += kAlphabet[b % (sizeof kAlphabet - 1)];
  return text;
}

std::optional<FileIdentity> IdentifyAt(int folder, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino};
}

// Whether `entry` is one of the temporary names made for the target called `name`.
bool IsTemporaryName(const std::string& entry, const std::string& name) {
  const std::string head = "." + name + ".";
  const std::string tail = kTemporarySuffix;
  if (entry.size() != head.size() + kRandomChars + tail.size()) return false;
  if (entry.compare(0, head.size(), head) != 0) return false;
  if (entry.compare(entry.size() - tail.size(), tail.size(), tail) != 0) return false;
  for (std::size_t i = head.size(); i < head.size() + kRandomChars; ++i)
    if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
  return true;
}

// Opens `name` in `folder` for a look when it is a regular file of this user that no live run
// holds, and locks it so that no run starts holding it meanwhile; nothing otherwise.
UniqueFd OwnDeadFile(int folder, const std::string& name) {
  UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
    return {};
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return {};
  if (IdentifyAt(folder, name) != IdentifyOpenFile(fd.get())) return {};
  return fd;
}

// Removes the temporary files of the target `name` that killed runs of this user left behind:
// the file `held` (a dead reservation, whose lock the caller holds) under any of its names, and
// others that no live run holds.
void RemoveDeadTemporaries(int folder, const std::string& name, const std::string& ours,
                           const std::optional<FileIdentity>& held) {
  UniqueFd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing) return;
  DIR* dir = ::fdopendir(listing.get());
  if (dir == nullptr) return;
  listing.release();  // closedir closes it
  std::vector<std::string> dead;
  while (const dirent* e = ::readdir(dir))
    if (e->d_name != ours && IsTemporaryName(e->d_name, name)) dead.emplace_back(e->d_name);
  ::closedir(dir);
  for (const std::string& entry : dead) {
    if (IdentifyAt(folder, entry) == held)
      ::unlinkat(folder, entry.c_str(), 0);
    else if (const UniqueFd file = OwnDeadFile(folder, entry))
      ::unlinkat(folder, entry.c_str(), 0);
  }
}

}  // namespace

// The target's folder, open, and what the final name in it is.
struct OutputFile::Place {
  UniqueFd folder;
  std::string path;  // the target's path, links followed
  std::string name;  // its final name
  bool exists = false;
  struct stat st {};
};

namespace {

// Where `userTarget` leads: each final symbolic link followed in turn, looked at in its folder
// without following it, and refused when it is another user's link in a shared sticky folder.
bool Locate(const std::string& userTarget, OutputFile::Place* place, std::string* error) {
  std::string path = userTarget;
  for (int links = 0;; ++links) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
      struct stat st {};
      if (::stat(path.c_str(), &st) == 0) {
        *error = userTarget + " is " + FileKindText(st.st_mode) + ", not a regular file";
        return false;
      }
      name = ".";  // reported below
    }
    place->folder.reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!place->folder) {
      const int err = errno == ENOTDIR ? ENOENT : errno;
      *error = links > 0 && err == ENOENT ? userTarget + " is a symbolic link to a missing file"
                                          : "cannot write " + userTarget + ": " + Reason(err);
      return false;
    }
    place->path = path;
    place->name = name;
    if (::fstatat(place->folder.get(), name.c_str(), &place->st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) {
        *error = "cannot write " + userTarget + ": " + Reason(errno);
        return false;
      }
      if (links > 0) {
        *error = userTarget + " is a symbolic link to a missing file";
        return false;
      }
      place->exists = false;
      return true;
    }
    if (!S_ISLNK(place->st.st_mode)) {
      place->exists = true;
      return true;
    }
    if (links == kMostLinks) {
      *error = "cannot write " + userTarget + ": " + Reason(ELOOP);
      return false;
    }
    struct stat folderStat {};
    if (::fstat(place->folder.get(), &folderStat) != 0) {
      *error = "cannot write " + userTarget + ": " + Reason(errno);
      return false;
    }
    const bool shared = (folderStat.st_mode & S_ISVTX) != 0 && (folderStat.st_mode & S_IWOTH) != 0;
    if (shared && place->st.st_uid != ::geteuid() && place->st.st_uid != folderStat.st_uid) {
      *error = "cannot write " + userTarget + ": " + path +
               " is a symbolic link that another user made in a folder anyone can write in; "
               "it is not followed";
      return false;
    }
    std::vector<char> link(static_cast<std::size_t>(place->st.st_size) + 2);
    const ssize_t n = ::readlinkat(place->folder.get(), name.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) {
      *error = "cannot write " + userTarget + ": " + path + " changed while it was looked at";
      return false;
    }
    const std::string to(link.data(), static_cast<std::size_t>(n));
    path = to.front() == '/' ? to : folder + "/" + to;
  }
}

bool CheckKind(const std::string& userTarget, const OutputFile::Place& place, std::string* error) {
  if (place.exists && !S_ISREG(place.st.st_mode)) {
    *error = userTarget + " is " + FileKindText(place.st.st_mode) + ", not a regular file";
    return false;
  }
  return true;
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

void OutputFile::RemoveDeadFiles(const std::string& folderPath) {
  const UniqueFd folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return;
  UniqueFd listing(::dup(folder.get()));
  DIR* dir = listing ? ::fdopendir(listing.get()) : nullptr;
  if (dir == nullptr) return;
  listing.release();  // closedir closes it
  const std::string tail = kTemporarySuffix;
  std::vector<std::string> ours;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() > tail.size() + 1 && name.front() == '.' &&
        name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
      ours.push_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : ours)
    if (const UniqueFd file = OwnDeadFile(folder.get(), name))
      ::unlinkat(folder.get(), name.c_str(), 0);
}

std::string OutputFile::ReservationPathFor(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  return folder + "." + name + kTemporarySuffix;
}

bool OutputFile::CheckTarget(const std::string& userTarget, std::string* error) {
  if (userTarget.empty()) {
    *error = "no output file named";
    return false;
  }
  Place place;
  return Locate(userTarget, &place, error) && CheckKind(userTarget, place, error);
}

std::unique_ptr<OutputFile> OutputFile::Open(const std::string& userTarget, std::string* error) {
  if (userTarget.empty()) {
    *error = "no output file named";
    return nullptr;
  }
  Place place;
  if (!Locate(userTarget, &place, error) || !CheckKind(userTarget, place, error)) return nullptr;

  std::unique_ptr<OutputFile> out(new OutputFile);
  out->folder_ = std::move(place.folder);
  out->target_ = place.path;
  out->name_ = place.name;
  const int folder = out->folder_.get();
  const std::string folderPrefix = out->target_.substr(0, out->target_.size() - out->name_.size());
  const std::string reservation = "." + out->name_ + kTemporarySuffix;
  const std::string inUse = userTarget + " is in use: another run is writing it";

  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const std::string temporary = "." + out->name_ + "." + RandomChars() + kTemporarySuffix;
    // Created new, so that no file someone else made is ever written; 0666 less the umask.
    UniqueFd fd(::openat(folder, temporary.c_str(),
                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd && errno == EEXIST) continue;
    if (!fd) {
      *error = "cannot write " + userTarget + ": " + Reason(errno);
      return nullptr;
    }
    out->fd_ = std::move(fd);
    out->temporary_ = temporary;
    out->temporaryPath_ = folderPrefix + temporary;
    out->done_ = false;
    if (::flock(out->fd_.get(), LOCK_EX | LOCK_NB) != 0 || !out->StillOurs(temporary)) {
      out->Discard();  // a cleaning run took it for a dead one: start over
      continue;
    }
    if (place.exists) (void)::fchmod(out->fd_.get(), place.st.st_mode & 0777);

    // The reservation: a second name of this file, which other runs of the target find.
    bool retry = false;
    for (int tries = 0; tries < kOpenAttempts; ++tries) {
      if (::linkat(folder, temporary.c_str(), folder, reservation.c_str(), 0) == 0) {
        out->reservation_ = reservation;
        break;
      }
      if (errno == ENOENT) {  // the temporary file went meanwhile
        retry = true;
        break;
      }
      if (errno != EEXIST) break;  // a file system without hard links: no reservation
      UniqueFd other(
          ::openat(folder, reservation.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      if (!other && errno == ENOENT) continue;
      struct stat st {};
      // Something this user did not make (a planted file or link) is neither used nor removed.
      if (!other || ::fstat(other.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
          st.st_uid != ::geteuid())
        break;
      if (::flock(other.get(), LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        out->Discard();
        *error = err == EWOULDBLOCK ? inUse : "cannot lock " + userTarget + ": " + Reason(err);
        return nullptr;
      }
      if (IdentifyAt(folder, reservation) != IdentifyOpenFile(other.get())) continue;
      // A killed run's: it goes, with the temporary files it and others like it left.
      RemoveDeadTemporaries(folder, out->name_, temporary, IdentifyOpenFile(other.get()));
      ::unlinkat(folder, reservation.c_str(), 0);
    }
    if (retry || !out->StillOurs(temporary)) {
      out->Discard();
      continue;
    }
    return out;
  }
  out->Discard();
  *error = inUse;
  return nullptr;
}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::StillOurs(const std::string& name) const {
  return fd_ && IdentifyAt(folder_.get(), name) == IdentifyOpenFile(fd_.get());
}

void OutputFile::DropReservation() {
  if (!reservation_.empty() && StillOurs(reservation_))
    ::unlinkat(folder_.get(), reservation_.c_str(), 0);
  reservation_.clear();
}

bool OutputFile::Commit(std::string* error) {
  if (done_) {
    *error = "cannot write " + target_ + ": already done";
    return false;
  }
  if (!StillOurs(temporary_)) {
    done_ = true;
    DropReservation();
    *error = "cannot write " + target_ + ": its temporary file " + temporaryPath_ + " was removed";
    return false;
  }
  // Renamed within the folder: a link put in the target's place meanwhile is replaced, not
  // followed.
  if (::renameat(folder_.get(), temporary_.c_str(), folder_.get(), name_.c_str()) != 0) {
    *error = "cannot write " + target_ + ": " + Reason(errno);
    Discard();
    return false;
  }
  done_ = true;
  DropReservation();
  return true;
}

bool OutputFile::CommitNew(bool* taken, std::string* error) {
  *taken = false;
  if (done_ || !StillOurs(temporary_)) return Commit(error);  // says why
  int err = 0;
  if (::renameat2(folder_.get(), temporary_.c_str(), folder_.get(), name_.c_str(),
                  RENAME_NOREPLACE) != 0) {
    err = errno;
    if (err == EINVAL || err == ENOSYS) {
      // A file system that cannot rename without replacing: the name is claimed by creating it
      // new and exclusive, and the written file then takes the place of the empty claim.
      const int claim = ::openat(folder_.get(), name_.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      err = claim < 0 ? errno : 0;
      if (claim >= 0) {
        ::close(claim);
        if (::renameat(folder_.get(), temporary_.c_str(), folder_.get(), name_.c_str()) != 0) {
          err = errno;
          ::unlinkat(folder_.get(), name_.c_str(), 0);
        }
      }
    }
  }
  if (err != 0) {
    *taken = err == EEXIST;
    *error = "cannot write " + target_ + ": " + Reason(err);
    Discard();
    return false;
  }
  done_ = true;
  DropReservation();
  return true;
}

void OutputFile::Discard() {
  if (done_) return;
  done_ = true;
  // Only the file this object made goes; whatever replaced it stays.
  if (StillOurs(temporary_)) ::unlinkat(folder_.get(), temporary_.c_str(), 0);
  DropReservation();
}

}  // namespace base
