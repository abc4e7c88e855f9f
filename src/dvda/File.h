// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A file opened for the engine's whole-buffer reads and writes; its descriptor is closed
// exactly once, on every path.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/UniqueFd.h"

namespace dvda {

class File {
 public:
  File() = default;

  // Both return a closed File on failure. Reading opens only a regular file, without waiting on
  // it; for anything else `refusedKind` (when given) gets its file type bits.
  static File OpenForReading(const std::string& path, unsigned* refusedKind = nullptr);
  // Creates or truncates for binary writing.
  static File CreateForWriting(const std::string& path);

  bool IsOpen() const { return static_cast<bool>(fd_); }
  int Descriptor() const { return fd_.get(); }
  bool Seek(uint64_t offset);
  // Reads until `bytes` have come or the file ends (or fails); returns what was read.
  size_t Read(void* into, size_t bytes);
  // Writes all of `bytes` (base::WriteAll): returns `bytes`, or 0 with errno set when it fails.
  size_t Write(const void* from, size_t bytes);
  // Closes the descriptor; false when it was not open or close reported an error (for written
  // files, a late write error).
  bool Close() { return fd_.Close(); }

 private:
  explicit File(int fd) : fd_(fd) {}
  base::UniqueFd fd_;
};

}  // namespace dvda
