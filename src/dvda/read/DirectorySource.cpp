// SPDX-License-Identifier: GPL-3.0-or-later
// A file set in a directory: DIR/AUDIO_TS/NAME read with pread.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/FileIo.h"
#include "base/UniqueFd.h"
#include "dvda/read/FileSetSource.h"

namespace dvda {

namespace {

// Opens the files under a directory's AUDIO_TS for reading at given offsets, without any knowledge
// of disc sectors. OpenFileSetSource picks the source by the kind of path: a directory goes to
// OpenDirectorySource, which requires AUDIO_TS to be there, and anything else to OpenUdfSource.
// Each successful Open hands its own descriptor to a DirectoryFile, together with the size found
// at that moment.
class DirectoryFile : public SourceFile {
 public:
  DirectoryFile(base::UniqueFd fd, uint64_t size) : fd_(std::move(fd)), size_(size) {}
  uint64_t Size_bytes() const override { return size_; }
  size_t ReadAt(uint64_t offset, void* into, size_t bytes) override {
    return base::ReadAllAt(fd_.get(), into, bytes, offset);
  }
  std::optional<uint32_t> SectorOf(uint32_t) const override { return std::nullopt; }

 private:
  base::UniqueFd fd_;
  uint64_t size_;
};

class DirectorySource : public FileSetSource {
 public:
  explicit DirectorySource(std::string path) : path_(std::move(path)) {}

  std::unique_ptr<SourceFile> Open(const std::string& name, std::string* error) override {
    const std::string path = path_ + "/AUDIO_TS/" + name;
    // Without blocking, so that a FIFO in place of a file is refused rather than waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      *error = errno == ENOENT ? "no such file" : std::strerror(errno);
      return nullptr;
    }
    // Owns the descriptor from here on, so the refusal below closes it too.
    base::UniqueFd file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      *error = "not a regular file";
      return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<DirectoryFile>(std::move(file), static_cast<uint64_t>(st.st_size));
  }

  bool Exists(const std::string& name) override {
    struct stat st {};
    // lstat does not follow a symbolic link, so a dangling link counts as existing although Open
    // would fail on it.
    return ::lstat((path_ + "/AUDIO_TS/" + name).c_str(), &st) == 0;
  }
  bool HasSectors() const override { return false; }
  const std::string& Path() const override { return path_; }

 private:
  std::string path_;
};

}  // namespace

std::unique_ptr<FileSetSource> OpenDirectorySource(const std::string& directory,
                                                   std::string* error) {
  // Trailing slashes are cut so that paths and messages read cleanly, but a lone "/" is kept:
  // "/disc//" becomes "/disc".
  std::string path = directory;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st {};
  if (::stat((path + "/AUDIO_TS").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = path + " holds no AUDIO_TS directory";
    return nullptr;
  }
  return std::make_unique<DirectorySource>(path);
}

std::unique_ptr<FileSetSource> OpenFileSetSource(const std::string& path, std::string* error) {
  struct stat st {};
  // stat follows links, so a link to a directory is treated as that directory.
  if (::stat(path.c_str(), &st) != 0) {
    *error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (S_ISDIR(st.st_mode)) return OpenDirectorySource(path, error);
  return OpenUdfSource(path, error);
}

}  // namespace dvda
