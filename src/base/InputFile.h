// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening a file a run reads (a WAV, a CUE sheet, a BIN, a file of a file set): never waiting on
// it, and only a regular file. A FIFO, a device or a directory in its place is refused at once
// with its kind named, instead of blocking the run until someone writes to the FIFO.

#include <string>

#include "base/UniqueFd.h"

namespace base {

struct InputFile {
  UniqueFd fd;               // open for reading, or closed
  int error = 0;             // errno of a failed open
  unsigned refusedKind = 0;  // the file type bits of a path that is not a regular file

  explicit operator bool() const { return static_cast<bool>(fd); }
  // Why it could not be used: "No such file or directory", "a FIFO, not a regular file", ...
  std::string Reason() const;
};

InputFile OpenInputFile(const std::string& path);

// `path` with its symbolic links resolved when it is one (so that a relative link keeps naming
// its file wherever the path is used from, linked or copied), else `path` as it is.
std::string ResolveInputPath(const std::string& path);

}  // namespace base
