// SPDX-License-Identifier: GPL-3.0-or-later
#include "simdrive/SimulationDir.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "simdrive/MmcDrive.h"
#include "simdrive/OpenDescriptions.h"

namespace simdrive {

namespace fs = std::filesystem;

namespace {

// A stream that failed to open ignores the output and stays failed, so the one test at the end
// covers opening as well.
bool WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out);
}

// Whole milliseconds of the monotonic clock, which does not jump when the wall clock is set: 5 s
// and 250000000 ns give 5250.
std::uint64_t Now_ms() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000 +
         static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

}  // namespace

// Works through the drives in order and stops at the first failure, leaving what was already made
// in place. `dir` itself must exist beforehand, because the "drives" list is opened before any
// directory is created.
bool WriteSimulationDir(const std::string& dir, const std::vector<DriveSpec>& drives,
                        std::string* error) {
  std::error_code ec;
  const fs::path root(dir);
  std::ofstream list(root / "drives");
  // Taken once, so that all drives start from the same time.
  const std::uint64_t now = Now_ms();
  fs::create_directories(root / "sys/class/block", ec);
  fs::create_directories(root / "opens", ec);
  for (std::size_t i = 0; i < drives.size(); ++i) {
    list << drives[i].text << "\n";
    const std::string n = std::to_string(i);
    // State
    const fs::path statePath = root / ("sr" + n + ".state");
    // O_EXCL refuses a state file that is already there, so each run needs a directory without old
    // ones. ftruncate extends the new file with zeros, which is what InitState finds in the
    // mapping.
    const int fd = ::open(statePath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, sizeof(DriveState)) != 0) {
      *error = "cannot create " + statePath.string() + ": " + std::strerror(errno);
      if (fd >= 0) ::close(fd);
      return false;
    }
    // MAP_SHARED carries InitState's writes into the file; the mapping stays valid after the
    // descriptor is closed.
    void* map = ::mmap(nullptr, sizeof(DriveState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) {
      *error = "cannot map " + statePath.string();
      return false;
    }
    const bool ok = MmcDrive::InitState(drives[i], static_cast<DriveState*>(map), now, error);
    ::munmap(map, sizeof(DriveState));
    if (!ok) return false;
    // sysfs: the SCSI device host N, channel 0, target 0, lun 0, and the block device's link.
    const std::string address = n + ":0:0:0";
    // For drive 1 this is sys/devices/merivox-simdrive/host1/target1:0:0/1:0:0:0.
    const fs::path device =
        root / "sys/devices/merivox-simdrive" / ("host" + n) / ("target" + n + ":0:0") / address;
    fs::create_directories(device / "scsi_device" / address, ec);
    fs::create_directories(device / "block" / ("sr" + n), ec);
    const fs::path block = device / "block" / ("sr" + n);
    // The chain stops at the first entry that cannot be written. In "dev" and "uevent", 11 is
    // Linux's major number for SCSI CD-ROM block devices, and the minor is the drive's index,
    // matching the node name srN.
    if (ec || !WriteText(device / "type", "5\n") || !WriteText(device / "vendor", "MERIVOX \n") ||
        !WriteText(device / "model", "SIMULATED DRIVE \n") ||
        !WriteText(device / "rev", "1.0 \n") || !WriteText(block / "dev", "11:" + n + "\n") ||
        !WriteText(block / "removable", "1\n") || !WriteText(block / "ro", "0\n") ||
        !WriteText(block / "size", "0\n") ||
        !WriteText(block / "uevent",
                   "MAJOR=11\nMINOR=" + n + "\nDEVNAME=sr" + n + "\nDEVTYPE=disk\n")) {
      *error = "cannot write the sysfs entries in " + dir;
      return false;
    }
    // A relative link resolves from the directory that holds it: from block/srN, two levels up is
    // the SCSI device's directory.
    fs::create_directory_symlink("../..", device / "block" / ("sr" + n) / "device", ec);
    fs::create_directory_symlink(fs::path("../../devices/merivox-simdrive") / ("host" + n) /
                                     ("target" + n + ":0:0") / address / "block" / ("sr" + n),
                                 root / "sys/class/block" / ("sr" + n), ec);
    // Relative to "sys", so each link below adds the steps up to it: two from sys/dev/block, one
    // from sys/block. No link names `dir`, so the tree still resolves when reached by another
    // path.
    const fs::path target = fs::path("devices/merivox-simdrive") / ("host" + n) /
                            ("target" + n + ":0:0") / address / "block" / ("sr" + n);
    fs::create_directories(root / "sys/dev/block", ec);
    fs::create_directories(root / "sys/block", ec);
    fs::create_directory_symlink("../.." / target, root / "sys/dev/block" / ("11:" + n), ec);
    fs::create_directory_symlink(".." / target, root / "sys/block" / ("sr" + n), ec);
    if (ec) {
      *error = "cannot link the sysfs entries in " + dir + ": " + ec.message();
      return false;
    }
  }
  // The list is buffered, so a failed write may show only at this flush.
  return static_cast<bool>(list.flush());
}

// Gives exactly one line per drive, so that line i belongs to drive i even when an earlier state
// file could not be opened or mapped.
std::vector<std::string> DriveSummaries(const std::string& dir, std::size_t drives) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < drives; ++i) {
    const std::string path = dir + "/sr" + std::to_string(i) + ".state";
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    void* map = fd >= 0
                    ? ::mmap(nullptr, sizeof(DriveState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                    : MAP_FAILED;
    if (fd >= 0) ::close(fd);
    if (map == MAP_FAILED) {
      lines.push_back("state unreadable");
      continue;
    }
    // The mapping is writable because a leftover `prevent` is cleared in the state file itself.
    // CountDescriptions walks all of /proc, so it is tested last, only for a drive that has
    // `prevent` set and `keepLocked` clear.
    auto* state = static_cast<DriveState*>(map);
    // The last close of the device, by a process that ended without closing it, let the
    // medium go as the kernel does, unless the lock ioctl asked to keep it locked.
    if (state->prevent && !state->keepLocked && CountDescriptions(dir, static_cast<int>(i)) == 0)
      state->prevent = 0;
    // Comes after that step, so the summary is made from the settled state.
    lines.push_back(MmcDrive::Summary(*state));
    ::munmap(map, sizeof(DriveState));
  }
  return lines;
}

}  // namespace simdrive
