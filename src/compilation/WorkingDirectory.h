// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The run's scratch directory. Everything the program writes during a run (the WAV files of
// grabbed tracks, the authored "DVD-A" file set) lives in one directory of its own:
//
//   <temporary path>Merivox-<user id>/<millisecond tick>/flag
//
// The temporary path is $TMPDIR (else /var/tmp, which is on disk where /tmp is often a small
// RAM-backed file system: the rips of nine CDs take 7 GB) with '/' added when missing. The run
// holds "flag" with an exclusive flock for its whole life; that lock is what marks the directory as
// in use. Every start and every close sweeps the base directory: each run directory whose flag
// nobody holds is left over from a crashed run (or is this run's own, at close) and is deleted.
//
// The base directory belongs to the user (created 0700) and is used only if it is a real
// directory, not a link, owned by the user. The sweep and DeleteTree never follow a symbolic
// link (a link is removed as a link) and work relative to open directory handles, so nothing
// planted in or swapped into the base can turn the recursive delete against other files.

#include <cstdint>
#include <functional>
#include <string>

#include "base/UniqueFd.h"

namespace compilation {

inline constexpr const char* kCreateDirectoryError = "ERROR::CreateDirectory::TEMP";
inline constexpr const char* kCreateFlagError = "ERROR::CreateFile::FLAG";
inline constexpr const char* kFlagName = "flag";

// $TMPDIR, or /var/tmp when it is unset or empty, always ending in '/'.
std::string TemporaryPath();
// TemporaryPath() + "Merivox-" + the numeric user id.
std::string BaseDirectoryPath();
// Milliseconds of CLOCK_MONOTONIC: the name of a new run directory.
std::uint64_t MillisecondTick();

// Deletes a directory with all its contents. Never follows a symbolic link: a link inside is
// removed as a link; a path that is itself a link or not a directory is left alone. Anything
// that cannot be deleted is left in place silently.
void DeleteTree(const std::string& path);

// Deletes every entry of the base directory that no running instance holds: a directory whose
// flag can be locked (or that has none) is deleted with DeleteTree, a directory whose flag is
// locked is left alone, any other entry is unlinked. Then tries to remove the base directory,
// which stays while anything is left in it. Does nothing when the base directory is missing or
// is not a real directory owned by the user. The first form sweeps BaseDirectoryPath().
void SweepStaleDirectories();
void SweepStaleDirectories(const std::string& basePath);

class WorkingDirectory {
 public:
  // requestClose is called when the run directory or its lock cannot be made: the owner closes
  // the program. owner is handed to the message boxes (the frame window, or null).
  explicit WorkingDirectory(std::function<void()> requestClose = {}, void* owner = nullptr);
  // Releases the directory (ReleaseWorkingDirectory) if it is still held.
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  // Makes the base and the run directory and takes the lock on its flag. On failure shows
  // kCreateDirectoryError (run directory) and kCreateFlagError (lock file) as the Part's plain
  // OK boxes, one after the other, then calls requestClose once; dirPath stays empty.
  // True on success.
  bool CreateWorkingDirectory();

  // Drops the lock, then sweeps: this run's directory goes with everything in it, and so do
  // the leftovers of crashed runs; directories of other running instances stay. Safe to call
  // when nothing was created and more than once.
  void ReleaseWorkingDirectory();

  // Full path of this run's directory (no trailing '/'); empty until created.
  const std::string& dirPath() const { return dirPath_; }
  // The open, locked lock file; -1 while none is held.
  int flagHandle() const { return flagHandle_.get(); }

 private:
  std::function<void()> requestClose_;
  void* owner_ = nullptr;
  std::string basePath_;  // the base this run was created in, swept again at release
  std::string dirPath_;
  base::UniqueFd flagHandle_;
};

}  // namespace compilation
