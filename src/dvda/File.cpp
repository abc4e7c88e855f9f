#include "dvda/File.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace dvda {

File::~File() { Close(); }

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

File File::OpenForReading(const std::string& path) {
  return File(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

File File::CreateForWriting(const std::string& path) {
  return File(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
}

bool File::Seek(uint64_t offset) {
  return fd_ >= 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

size_t File::Read(void* into, size_t bytes) {
  if (fd_ < 0) return 0;
  auto* at = static_cast<char*>(into);
  size_t done = 0;
  while (done < bytes) {
    ssize_t n = ::read(fd_, at + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

size_t File::Write(const void* from, size_t bytes) {
  if (fd_ < 0) return 0;
  auto* at = static_cast<const char*>(from);
  size_t done = 0;
  while (done < bytes) {
    ssize_t n = ::write(fd_, at + done, bytes - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool File::Close() {
  if (fd_ < 0) return false;
  int result = ::close(std::exchange(fd_, -1));
  return result == 0;
}

}  // namespace dvda
