// SPDX-License-Identifier: GPL-3.0-or-later
// The preloaded library of merivox-simdrive. It stands between a program and the C library for
// the calls programs make on optical drives: opening /dev/srN, the SG_IO and CD-ROM ioctls on
// it, closing it, and the stat family on it; and it shows the simulated drives' entries under
// /sys/class/block to discovery. Every other call goes straight through.
//
// The run's drives come from $MERIVOX_SIMDRIVE_DIR (written by the tool): "drives" lists one
// spec a line, "srN.state" holds drive N's shared state, "sys/" the drives' sysfs entries.
//
// A descriptor of a simulated node is a descriptor of its drive's state file (opened through a
// link of its own, see OpenDescriptions.h): which drive a descriptor stands for is read from
// what it refers to (its device and inode), so descriptors duplicated (dup, dup2, dup3, fcntl
// F_DUPFD) or inherited across fork and exec are the drive's too, and the file position of a
// read is the open description's own.

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/fs.h>
#include <pthread.h>
#include <scsi/sg.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "simdrive/CdromIoctls.h"
#include "simdrive/MmcDrive.h"
#include "simdrive/OpenDescriptions.h"
#include "simdrive/SenseCodes.h"

// The C library declares its path arguments non-null; callers still pass null at times, and
// the checks below keep such calls going to the C library, which reports them.
#pragma GCC diagnostic ignored "-Wnonnull-compare"

namespace simdrive {
namespace {

struct Simulation {
  std::string dir;
  std::unique_ptr<CommandLog> log;
  std::vector<std::unique_ptr<MmcDrive>> drives;
  std::vector<std::pair<dev_t, ino_t>> stateFiles;  // what a drive's descriptors refer to
};

Simulation* gSim = nullptr;
pthread_once_t gOnce = PTHREAD_ONCE_INIT;
// Set while this thread loads the simulation: the calls Load makes itself go straight through.
thread_local bool tLoading = false;

// RTLD_NEXT finds the definition that comes after this library in the search order. A plain call
// by name would reach the wrapper here and recurse.
template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// Each function that uses this keeps its own static pointer, looked up on the first pass through
// it. The type comes from the declared function, so the headers must declare it.
#define REAL(name) static const auto real_##name = Real<decltype(&::name)>(#name)

void LockState(DriveState* s) {
  if (::pthread_mutex_lock(&s->mutex) == EOWNERDEAD) ::pthread_mutex_consistent(&s->mutex);
}

void Load() {
  tLoading = true;
  struct Done {
    ~Done() { tLoading = false; }
  } done;
  const char* dir = std::getenv("MERIVOX_SIMDRIVE_DIR");
  if (!dir || !*dir) return;
  auto sim = std::make_unique<Simulation>();
  sim->dir = dir;
  const char* logPath = std::getenv("MERIVOX_SIMDRIVE_LOG");
  sim->log = std::make_unique<CommandLog>(logPath ? logPath : "");
  std::ifstream list(sim->dir + "/drives");
  int index = 0;
  for (std::string line; std::getline(list, line); ++index) {
    std::string error;
    auto spec = ParseDriveSpec(line, &error);
    const std::string statePath = sim->dir + "/sr" + std::to_string(index) + ".state";
    REAL(open);
    const int fd = real_open(statePath.c_str(), O_RDWR | O_CLOEXEC);
    void* map = fd >= 0
                    ? ::mmap(nullptr, sizeof(DriveState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                    : MAP_FAILED;
    struct stat st {};
    REAL(fstat);
    // A state file of another size comes from a merivox-simdrive of another build.
    const bool known = fd >= 0 && real_fstat(fd, &st) == 0 &&
                       static_cast<std::size_t>(st.st_size) == sizeof(DriveState);
    if (fd >= 0) {
      REAL(close);
      real_close(fd);
    }
    if (!spec || !known || map == MAP_FAILED ||
        static_cast<DriveState*>(map)->magic != kStateMagic) {
      std::fprintf(
          stderr, "merivox-simdrive: drive %d cannot be simulated: %s\n", index,
          spec ? "its state file is unusable (is merivox-simdrive of this build?)" : error.c_str());
      std::_Exit(125);
    }
    sim->drives.push_back(
        std::make_unique<MmcDrive>(index, *spec, static_cast<DriveState*>(map), sim->log.get()));
    sim->stateFiles.emplace_back(st.st_dev, st.st_ino);
  }
  gSim = sim.release();
}

Simulation* Sim() {
  if (tLoading) return nullptr;
  ::pthread_once(&gOnce, Load);
  return gSim;
}

// The drive a path names ("/dev/srN"), or null.
MmcDrive* DriveOfPath(const char* path) {
  if (!path || std::strncmp(path, "/dev/sr", 7) != 0) return nullptr;
  Simulation* sim = Sim();
  if (!sim) return nullptr;
  char* end = nullptr;
  const long n = std::strtol(path + 7, &end, 10);
  // The number must fill the rest of the path and belong to a listed drive. With two drives,
  // "/dev/sr", "/dev/sr0x" and "/dev/sr2" all give null and go to the C library.
  if (end == path + 7 || *end != '\0' || n < 0 || n >= static_cast<long>(sim->drives.size()))
    return nullptr;
  return sim->drives[static_cast<std::size_t>(n)].get();
}

// The drive a descriptor stands for, from the file it refers to, or null.
MmcDrive* DriveOfFd(int fd) {
  if (fd < 0) return nullptr;
  Simulation* sim = Sim();
  if (!sim || sim->drives.empty()) return nullptr;
  struct stat st {};
  REAL(fstat);
  if (real_fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  for (std::size_t i = 0; i < sim->stateFiles.size(); ++i) {
    if (sim->stateFiles[i] == std::make_pair(st.st_dev, st.st_ino)) return sim->drives[i].get();
  }
  return nullptr;
}

// The kernel lets the medium go at the last close of the device, unless the lock ioctl asked
// to keep it locked; a process that ended without closing has closed its descriptors too.
void ReleaseIfUnused(MmcDrive* drive, const char* via) {
  DriveState* s = drive->State();
  LockState(s);
  const bool locked = s->prevent && !s->keepLocked;
  ::pthread_mutex_unlock(&s->mutex);
  if (!locked || CountDescriptions(gSim->dir, drive->Index()) > 0) return;
  std::uint8_t allow[6] = {0x1E, 0, 0, 0, 0, 0};
  (void)drive->Execute(allow, 6, DataDirection::None, nullptr, 0, via);
}

MmcDrive* DriveOfFd(int fd);

// The drive a path names as a node ("/dev/srN") or as a descriptor's entry ("/dev/fd/N",
// "/proc/self/fd/N"), or null.
MmcDrive* DriveOfNode(const char* path) {
  if (MmcDrive* d = DriveOfPath(path)) return d;
  if (!path) return nullptr;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::size_t n = std::strlen(prefix);
    if (std::strncmp(path, prefix, n) != 0) continue;
    char* end = nullptr;
    const long fd = std::strtol(path + n, &end, 10);
    if (end != path + n && *end == '\0' && fd >= 0 && fd < (1 << 30))
      return DriveOfFd(static_cast<int>(fd));
  }
  return nullptr;
}

// Paths below the simulated sysfs entries move into the run's directory; "" for any other.
std::string SysfsPath(const char* path) {
  if (!path || std::strncmp(path, "/sys/", 5) != 0) return {};
  // The block class, the drives' own devices, and the entries by device number (11:N) and by
  // name (block/srN) of the drives; the machine's other entries stay as they are.
  static const char* const kPrefixes[] = {"/sys/class/block", "/sys/devices/merivox-simdrive"};
  for (const char* prefix : {"/sys/dev/block/11:", "/sys/block/sr"}) {
    const std::size_t n = std::strlen(prefix);
    if (std::strncmp(path, prefix, n) == 0 && path[n] >= '0' && path[n] <= '9') {
      Simulation* sim = Sim();
      return sim ? sim->dir + path : std::string();
    }
  }
  for (const char* prefix : kPrefixes) {
    const std::size_t n = std::strlen(prefix);
    if (std::strncmp(path, prefix, n) == 0 && (path[n] == '\0' || path[n] == '/')) {
      Simulation* sim = Sim();
      return sim ? sim->dir + path : std::string();
    }
  }
  return {};
}

// The path a call goes on to: a moved sysfs entry's place in the run's directory, or the path
// itself. It lives until the end of the call it is written in.
class Redirected {
 public:
  explicit Redirected(const char* path)
      : moved_(SysfsPath(path)), path_(moved_.empty() ? path : moved_.c_str()) {}
  Redirected(const Redirected&) = delete;
  Redirected& operator=(const Redirected&) = delete;
  operator const char*() const { return path_; }

 private:
  std::string moved_;
  const char* path_;
};

// What a stat call of a drive's node answers; 0, the call's result.
int FillStat(MmcDrive* drive, struct stat* st) {
  std::memset(st, 0, sizeof *st);
  st->st_mode = S_IFBLK | 0660;
  st->st_rdev = makedev(11, static_cast<unsigned>(drive->Index()));
  st->st_dev = makedev(0, 5);
  st->st_ino = 0x5100 + static_cast<ino_t>(drive->Index());
  st->st_nlink = 1;
  st->st_blksize = 2048;
  return 0;
}

int FillStat(MmcDrive* drive, struct stat64* st) {
  struct stat s;
  FillStat(drive, &s);
  std::memset(st, 0, sizeof *st);
  st->st_mode = s.st_mode;
  st->st_rdev = s.st_rdev;
  st->st_dev = s.st_dev;
  st->st_ino = s.st_ino;
  st->st_nlink = s.st_nlink;
  st->st_blksize = s.st_blksize;
  return 0;
}

// The drive a call of the *at family means: an absolute path of its node, or with AT_EMPTY_PATH
// an empty path and the drive's descriptor; null for any other.
MmcDrive* DriveAt(int dirfd, const char* path, int flags) {
  if (path && path[0] == '/') return DriveOfNode(path);
  if ((flags & AT_EMPTY_PATH) && path && !*path) return DriveOfFd(dirfd);
  return nullptr;
}

// Opens a simulated node: the descriptor is one of the drive's state file, so that locks on it
// (flock, fcntl) behave per drive as on the device, and close() is a real close.
int OpenDrive(MmcDrive* drive, int flags) {
  DriveState* s = drive->State();
  const bool nonBlocking = flags & O_NONBLOCK;
  if (!nonBlocking) {
    // Opened for data, the kernel closes an open tray and refuses a drive without a disc.
    std::uint8_t load[6] = {0x1B, 0, 0, 0, 0x03, 0};
    std::uint8_t tur[6] = {0x00, 0, 0, 0, 0, 0};
    if (s->trayOpen) (void)drive->Execute(load, 6, DataDirection::None, nullptr, 0, "open");
    ScsiReply r = drive->Execute(tur, 6, DataDirection::None, nullptr, 0, "open");
    if (!r.Good() && r.key == sense::kUnitAttention)
      r = drive->Execute(tur, 6, DataDirection::None, nullptr, 0, "open");
    if (!r.Good() && r.key == sense::kNotReady && r.asc == sense::kMediumNotPresent) {
      errno = ENOMEDIUM;
      return -1;
    }
  }
  ReleaseIfUnused(drive, "open");  // opens that ended without a close are over
  REAL(open);
  const int fd = OpenDescription(gSim->dir, drive->Index(), flags, real_open);
  if (fd < 0) return -1;
  if (gSim->log->Enabled())
    gSim->log->Line("sr" + std::to_string(drive->Index()) + " open flags=0x" +
                    [&] {
                      char t[16];
                      std::snprintf(t, sizeof t, "%x", static_cast<unsigned>(flags));
                      return std::string(t);
                    }() +
                    " -> fd " + std::to_string(fd));
  return fd;
}

// Reads of the block device: the kernel reads whole 2048-byte sectors with READ(10) and hands
// out the bytes asked for; past the end of the disc a read returns nothing.
ssize_t ReadDrive(MmcDrive* drive, void* buffer, std::size_t count, std::int64_t offset) {
  constexpr std::uint32_t kSector = 2048, kChunk_sectors = 32;
  if (offset < 0) {
    errno = EINVAL;
    return -1;
  }
  std::uint8_t capacity[8] = {};
  const std::uint8_t readCapacity[10] = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ScsiReply r = drive->Execute(readCapacity, 10, DataDirection::FromDevice, capacity, 8, "read");
  if (!r.Good() && r.key == sense::kUnitAttention)
    r = drive->Execute(readCapacity, 10, DataDirection::FromDevice, capacity, 8, "read");
  if (!r.Good()) {
    errno = r.key == sense::kNotReady ? ENOMEDIUM : EIO;
    return -1;
  }
  const std::uint64_t end = (std::uint64_t{base::GetBE32(capacity)} + 1) * kSector;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  std::vector<std::uint8_t> chunk(kChunk_sectors * kSector);
  while (done < count && static_cast<std::uint64_t>(offset) + done < end) {
    const std::uint64_t at = static_cast<std::uint64_t>(offset) + done;
    const auto lba = static_cast<std::uint32_t>(at / kSector);
    const std::uint32_t sectors = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(kChunk_sectors, (end - at + kSector - 1) / kSector));
    const std::uint8_t read10[10] = {0x28,
                                     0,
                                     static_cast<std::uint8_t>(lba >> 24),
                                     static_cast<std::uint8_t>(lba >> 16),
                                     static_cast<std::uint8_t>(lba >> 8),
                                     static_cast<std::uint8_t>(lba),
                                     0,
                                     static_cast<std::uint8_t>(sectors >> 8),
                                     static_cast<std::uint8_t>(sectors),
                                     0};
    r = drive->Execute(read10, 10, DataDirection::FromDevice, chunk.data(), sectors * kSector,
                       "read");
    if (!r.Good()) {
      if (done > 0) break;
      errno = r.key == sense::kNotReady ? ENOMEDIUM : EIO;
      return -1;
    }
    const std::size_t skip = static_cast<std::size_t>(at % kSector);
    const std::size_t n = std::min<std::size_t>(
        count - done, std::min<std::uint64_t>(sectors * std::uint64_t{kSector} - skip, end - at));
    std::memcpy(out + done, chunk.data() + skip, n);
    done += n;
  }
  return static_cast<ssize_t>(done);
}

std::int64_t Drive_bytes(MmcDrive* drive) {
  std::uint8_t capacity[8] = {};
  const std::uint8_t readCapacity[10] = {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const ScsiReply r =
      drive->Execute(readCapacity, 10, DataDirection::FromDevice, capacity, 8, "lseek");
  return r.Good() ? (std::int64_t{base::GetBE32(capacity)} + 1) * 2048 : 0;
}

// After the real close of a drive's descriptor.
void ClosedDrive(MmcDrive* drive, int fd) {
  ReleaseIfUnused(drive, "close");
  if (gSim->log->Enabled())
    gSim->log->Line("sr" + std::to_string(drive->Index()) + " close fd " + std::to_string(fd));
}

// The position of a drive descriptor's open description.
std::int64_t Position(int fd) {
  REAL(lseek);
  return real_lseek(fd, 0, SEEK_CUR);
}

void SetPosition(int fd, std::int64_t at) {
  REAL(lseek);
  real_lseek(fd, static_cast<off_t>(at), SEEK_SET);
}

}  // namespace
}  // namespace simdrive

using namespace simdrive;

extern "C" {

// The mode argument of an open call, there only when the flags create a file.
#define OPEN_MODE(FLAGS)                   \
  mode_t mode = 0;                         \
  if ((FLAGS) & (O_CREAT | __O_TMPFILE)) { \
    va_list ap;                            \
    va_start(ap, FLAGS);                   \
    mode = va_arg(ap, mode_t);             \
    va_end(ap);                            \
  }

#define OPEN_CALL(NAME)                                              \
  int NAME(const char* path, int flags, ...) {                       \
    OPEN_MODE(flags);                                                \
    if (MmcDrive* d = DriveOfPath(path)) return OpenDrive(d, flags); \
    REAL(NAME);                                                      \
    return real_##NAME(Redirected(path), flags, mode);               \
  }
OPEN_CALL(open)
OPEN_CALL(open64)
#undef OPEN_CALL

int __open_2(const char* path, int flags) { return open(path, flags); }
int __open64_2(const char* path, int flags) { return open64(path, flags); }

// Only an absolute path names a drive or a moved sysfs entry; a relative one goes on as it is.
int openat(int dirfd, const char* path, int flags, ...) {
  OPEN_MODE(flags);
  if (MmcDrive* d = DriveOfPath(path)) return OpenDrive(d, flags);
  REAL(openat);
  return real_openat(dirfd, Redirected(path), flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  OPEN_MODE(flags);
  return openat(dirfd, path, flags, mode);
}
#undef OPEN_MODE

int __openat_2(int dirfd, const char* path, int flags) { return openat(dirfd, path, flags); }
int __openat64_2(int dirfd, const char* path, int flags) { return openat(dirfd, path, flags); }

int close(int fd) {
  MmcDrive* d = DriveOfFd(fd);
  REAL(close);
  const int result = real_close(fd);
  if (d) {
    const int saved = errno;
    ClosedDrive(d, fd);
    errno = saved;
  }
  return result;
}

int ioctl(int fd, unsigned long request, ...) {
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  if (MmcDrive* d = DriveOfFd(fd)) return DriveIoctl(*d, request, arg, gSim->log.get(), gSim->dir);
  REAL(ioctl);
  return real_ioctl(fd, request, arg);
}

ssize_t read(int fd, void* buffer, size_t count) {
  if (MmcDrive* d = DriveOfFd(fd)) {
    const std::int64_t at = Position(fd);
    const ssize_t n = ReadDrive(d, buffer, count, at);
    if (n > 0) SetPosition(fd, at + n);
    return n;
  }
  REAL(read);
  return real_read(fd, buffer, count);
}

ssize_t __read_chk(int fd, void* buffer, size_t count, size_t bufferLength) {
  if (count > bufferLength) std::abort();  // as the C library's own check does
  return read(fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  if (MmcDrive* d = DriveOfFd(fd)) return ReadDrive(d, buffer, count, offset);
  REAL(pread);
  return real_pread(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
  if (MmcDrive* d = DriveOfFd(fd)) return ReadDrive(d, buffer, count, offset);
  REAL(pread64);
  return real_pread64(fd, buffer, count, offset);
}

off_t lseek(int fd, off_t offset, int whence) {
  if (MmcDrive* d = DriveOfFd(fd)) {
    const std::int64_t at = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? Position(fd)
                            : whence == SEEK_END ? Drive_bytes(d)
                                                 : -1;
    if (at < 0 || at + offset < 0) {
      errno = EINVAL;
      return -1;
    }
    SetPosition(fd, at + offset);
    return static_cast<off_t>(at + offset);
  }
  REAL(lseek);
  return real_lseek(fd, offset, whence);
}

off64_t lseek64(int fd, off64_t offset, int whence) { return lseek(fd, offset, whence); }

// A stream on a simulated node: the C library's stdio reads through its own internal calls,
// which the preloaded library cannot see, so the stream's reads and seeks are handed to the
// descriptor's interposed read and lseek.
static FILE* OpenDriveStream(MmcDrive* drive, const char* mode) {
  if (!mode || mode[0] != 'r' || std::strchr(mode, '+')) {
    errno = EROFS;  // the node is read through the commands, not written as a file
    return nullptr;
  }
  const int fd = OpenDrive(drive, O_RDONLY | (std::strchr(mode, 'e') ? O_CLOEXEC : 0));
  if (fd < 0) return nullptr;
  cookie_io_functions_t io{};
  io.read = [](void* c, char* buffer, size_t size) -> ssize_t {
    return read(static_cast<int>(reinterpret_cast<std::intptr_t>(c)), buffer, size);
  };
  io.seek = [](void* c, off64_t* at, int whence) -> int {
    const off_t r = lseek(static_cast<int>(reinterpret_cast<std::intptr_t>(c)), *at, whence);
    if (r < 0) return -1;
    *at = r;
    return 0;
  };
  io.close = [](void* c) -> int {
    return close(static_cast<int>(reinterpret_cast<std::intptr_t>(c)));
  };
  FILE* stream = ::fopencookie(reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)), "r", io);
  if (!stream) close(fd);
  return stream;
}

#define FOPEN_CALL(NAME)                                                  \
  FILE* NAME(const char* path, const char* mode) {                        \
    if (MmcDrive* d = DriveOfPath(path)) return OpenDriveStream(d, mode); \
    REAL(NAME);                                                           \
    return real_##NAME(Redirected(path), mode);                           \
  }
FOPEN_CALL(fopen)
FOPEN_CALL(fopen64)
#undef FOPEN_CALL

DIR* opendir(const char* path) {
  REAL(opendir);
  return real_opendir(Redirected(path));
}

char* realpath(const char* path, char* resolved) {
  if (DriveOfPath(path)) {
    if (resolved) {
      std::snprintf(resolved, PATH_MAX, "%s", path);
      return resolved;
    }
    return ::strdup(path);
  }
  REAL(realpath);
  return real_realpath(Redirected(path), resolved);
}

char* canonicalize_file_name(const char* path) { return realpath(path, nullptr); }

ssize_t readlink(const char* path, char* buffer, size_t size) {
  if (DriveOfPath(path)) {
    errno = EINVAL;  // a device node, not a link
    return -1;
  }
  REAL(readlink);
  return real_readlink(Redirected(path), buffer, size);
}

int access(const char* path, int mode) {
  if (DriveOfPath(path)) return 0;
  REAL(access);
  return real_access(Redirected(path), mode);
}

// The stat family, each in its plain and its 64-bit form. stat follows a descriptor's /proc
// entry to the drive; lstat sees the link itself.
#define STAT_CALL(NAME, TYPE, LOOKUP)                       \
  int NAME(const char* path, struct TYPE* st) {             \
    if (MmcDrive* d = LOOKUP(path)) return FillStat(d, st); \
    REAL(NAME);                                             \
    return real_##NAME(Redirected(path), st);               \
  }
STAT_CALL(stat, stat, DriveOfNode)
STAT_CALL(stat64, stat64, DriveOfNode)
STAT_CALL(lstat, stat, DriveOfPath)
STAT_CALL(lstat64, stat64, DriveOfPath)
#undef STAT_CALL

#define FSTAT_CALL(NAME, TYPE)                               \
  int NAME(int fd, struct TYPE* st) {                        \
    if (MmcDrive* d = DriveOfFd(fd)) return FillStat(d, st); \
    REAL(NAME);                                              \
    return real_##NAME(fd, st);                              \
  }
FSTAT_CALL(fstat, stat)
FSTAT_CALL(fstat64, stat64)
#undef FSTAT_CALL

#define FSTATAT_CALL(NAME, TYPE)                                           \
  int NAME(int dirfd, const char* path, struct TYPE* st, int flags) {      \
    if (MmcDrive* d = DriveAt(dirfd, path, flags)) return FillStat(d, st); \
    REAL(NAME);                                                            \
    return real_##NAME(dirfd, Redirected(path), st, flags);                \
  }
FSTATAT_CALL(fstatat, stat)
FSTATAT_CALL(fstatat64, stat64)
#undef FSTATAT_CALL

// The entry points of programs built against older C libraries (no longer declared).
#define XSTAT_CALL(NAME, TYPE, LOOKUP)                      \
  int NAME(int ver, const char* path, struct TYPE* st) {    \
    if (MmcDrive* d = LOOKUP(path)) return FillStat(d, st); \
    using F = int (*)(int, const char*, struct TYPE*);      \
    static const F real = Real<F>(#NAME);                   \
    return real(ver, Redirected(path), st);                 \
  }
XSTAT_CALL(__xstat, stat, DriveOfNode)
XSTAT_CALL(__xstat64, stat64, DriveOfNode)
XSTAT_CALL(__lxstat, stat, DriveOfPath)
XSTAT_CALL(__lxstat64, stat64, DriveOfPath)
#undef XSTAT_CALL

#define FXSTAT_CALL(NAME, TYPE)                              \
  int NAME(int ver, int fd, struct TYPE* st) {               \
    if (MmcDrive* d = DriveOfFd(fd)) return FillStat(d, st); \
    using F = int (*)(int, int, struct TYPE*);               \
    static const F real = Real<F>(#NAME);                    \
    return real(ver, fd, st);                                \
  }
FXSTAT_CALL(__fxstat, stat)
FXSTAT_CALL(__fxstat64, stat64)
#undef FXSTAT_CALL

int statx(int dirfd, const char* path, int flags, unsigned mask, struct statx* st) {
  if (MmcDrive* d = DriveAt(dirfd, path, flags)) {
    std::memset(st, 0, sizeof *st);
    st->stx_mask = STATX_BASIC_STATS;
    st->stx_mode = S_IFBLK | 0660;
    st->stx_rdev_major = 11;
    st->stx_rdev_minor = static_cast<unsigned>(d->Index());
    st->stx_ino = 0x5100 + static_cast<unsigned>(d->Index());
    st->stx_nlink = 1;
    st->stx_blksize = 2048;
    return 0;
  }
  using F = int (*)(int, const char*, int, unsigned, struct statx*);
  static const F real = Real<F>("statx");
  return real(dirfd, Redirected(path), flags, mask, st);
}

}  // extern "C"
