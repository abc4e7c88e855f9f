// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvda/File.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/FileIo.h"
#include "base/InputFile.h"

namespace dvda {

File File::OpenForReading(const std::string& path, unsigned* refusedKind) {
  base::InputFile input = base::OpenInputFile(path);
  if (refusedKind != nullptr) *refusedKind = input.refusedKind;
  // Ownership moves to the returned File; without the release, `input` would still own the
  // descriptor and close it on return.
  return File(input.fd.release());
}

File File::CreateForWriting(const std::string& path) {
  return File(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
}

bool File::Seek(uint64_t offset) {
  return fd_ && ::lseek(fd_.get(), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

size_t File::Read(void* into, size_t bytes) {
  if (!fd_) return 0;
  return base::ReadAll(fd_.get(), into, bytes);
}

// All or nothing: a write that fails partway also returns 0, so callers compare the result with
// `bytes`. A request for zero bytes gives 0 either way.
size_t File::Write(const void* from, size_t bytes) {
  if (!fd_) return 0;
  return base::WriteAll(fd_.get(), from, bytes) ? bytes : 0;
}

}  // namespace dvda
