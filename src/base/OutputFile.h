// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file that a run writes for the user (a disc image, a CD image, a ripped track): written
// under a temporary name in the target's own folder and renamed into place only when complete,
// so that a failed or cancelled run leaves the previous file (if any) as it was and no partial
// file.
//
// Everything happens relative to the target's folder, opened once: no name is followed after it
// was looked at. The temporary file is created new and exclusive under an unpredictable name
// (".NAME.XXXXXXXXXXXX.merivox-part"), with the permissions a new file gets from the umask
// (0666 & ~umask, as cp does) or those of the file it replaces. While it is written, the run
// also holds the reservation ".NAME.merivox-part", a second name of its temporary file, locked:
// a second writer of the same target finds the lock and is refused instead of racing it. A
// reservation and temporary files that a killed run of the same user left behind (unlocked) are
// removed; files of another user are never reused or removed.
//
// The target must be a regular file or a missing path: a device node, a FIFO or a directory is
// refused before anything is opened for writing. A target that is a symbolic link is written
// where the link points, except that a link in a sticky folder that anyone can write in (/tmp, a
// shared drop folder) is only followed when it belongs to the user or to the folder's owner: a
// link planted there by another user is refused, whatever the system's own setting.

#include <memory>
#include <string>

#include "base/UniqueFd.h"

namespace base {

class OutputFile {
 public:
  // Opens the temporary file for `target`, empty. Nothing and an error naming `target` and
  // the reason when the target is not a regular file, is being written by another run, or its
  // folder cannot be written in.
  static std::unique_ptr<OutputFile> Open(const std::string& target, std::string* error);

  // Whether `target` can be written: a regular file, or a missing name in a folder that exists.
  // The error names `target` and says why not. Nothing is opened for writing.
  static bool CheckTarget(const std::string& target, std::string* error);

  // Discards the temporary file unless Commit succeeded.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Open for reading and writing until the object goes, with the lock held.
  int Descriptor() const { return fd_.get(); }
  // The name the bytes are written under until Commit.
  const std::string& TemporaryPath() const { return temporaryPath_; }
  // The file the user named, after links are followed.
  const std::string& TargetPath() const { return target_; }

  // Renames the written file into place; false (error names the target) when it fails, and
  // the temporary file is then removed.
  bool Commit(std::string* error);
  // Renames the written file into place only when no file has the target's name meanwhile, in
  // one step: two runs never both get the name. False when it cannot, *taken telling whether a
  // file had the name (error names the target either way); the temporary file is then removed.
  bool CommitNew(bool* taken, std::string* error);
  // Removes the temporary file; the target stays as it was. Done by the destructor too.
  void Discard();

  // Removes the reservations and temporary files in `folder` that killed runs of this user left
  // behind (none that a live run holds, none of another user).
  static void RemoveDeadFiles(const std::string& folder);

  // The reservation's name for `target` (a hidden name in the same folder).
  static std::string ReservationPathFor(const std::string& target);

  struct Place;  // the target's folder, open, and its name in it

 private:
  OutputFile() = default;
  bool StillOurs(const std::string& name) const;
  void DropReservation();

  UniqueFd fd_;
  UniqueFd folder_;
  std::string target_;         // the path, links followed
  std::string name_;           // its name in folder_
  std::string temporary_;      // the temporary file's name in folder_
  std::string temporaryPath_;  // and its path
  std::string reservation_;    // the reservation's name in folder_, empty when none is held
  bool done_ = false;          // committed or discarded
};

// What kind of file a mode describes, for messages: "a directory", "a FIFO", "a device", ...
const char* FileKindText(unsigned mode);

}  // namespace base
