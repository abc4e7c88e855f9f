// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file that a run writes for the user (a disc image, a CD image, a ripped track): written
// under a temporary name in the target's own folder and renamed into place only when complete,
// so that a failed or cancelled run leaves the previous file (if any) as it was and no partial
// file. While the file is written its temporary file is held with an exclusive lock; a second
// writer of the same target finds the lock and is refused instead of mixing its bytes in.
//
// The target must be a regular file or a missing path: a device node, a FIFO or a directory is
// refused before anything is opened for writing. A target that is a symbolic link is written
// where the link points.

#include <memory>
#include <string>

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
  int Descriptor() const { return fd_; }
  // The name the bytes are written under until Commit.
  const std::string& TemporaryPath() const { return temporary_; }
  // The file the user named, after links are followed.
  const std::string& TargetPath() const { return target_; }

  // Renames the written file into place; false (error names the target) when it fails, and
  // the temporary file is then removed.
  bool Commit(std::string* error);
  // Removes the temporary file; the target stays as it was. Done by the destructor too.
  void Discard();

  // The temporary name that Open uses for `target` (a hidden name in the same folder).
  static std::string TemporaryPathFor(const std::string& target);

 private:
  OutputFile(int fd, std::string target, std::string temporary)
      : fd_(fd), target_(std::move(target)), temporary_(std::move(temporary)) {}
  static bool Check(const std::string& userTarget, std::string* target, unsigned* mode,
                    std::string* error);
  bool StillOurs() const;

  int fd_ = -1;
  std::string target_;
  std::string temporary_;
  bool done_ = false;  // committed or discarded
};

// What kind of file a mode describes, for messages: "a directory", "a FIFO", "a device", ...
const char* FileKindText(unsigned mode);

}  // namespace base
