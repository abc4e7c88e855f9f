// SPDX-License-Identifier: GPL-3.0-or-later
// A file set on a UDF file system: a disc image file, or the disc in a drive through its device
// node. libudfread reads the file system; its sectors come from our own descriptor, opened
// without blocking and refused unless it is a regular file or a block device.

#include <fcntl.h>
#include <sys/stat.h>
#include <udfread/blockinput.h>
#include <udfread/udfread.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/FileIo.h"
#include "base/UniqueFd.h"
#include "dvda/read/FileSetSource.h"

namespace dvda {

namespace {

constexpr uint32_t kBlock_bytes = 2048;

// libudfread's block input over a descriptor. `input` comes first, so that the callbacks can
// find the descriptor from the pointer libudfread hands them.
struct DescriptorInput {
  udfread_block_input input{};
  int fd = -1;
};

int ReadBlocks(udfread_block_input* in, uint32_t lba, void* buf, uint32_t blocks, int) {
  const int fd = reinterpret_cast<DescriptorInput*>(in)->fd;
  const size_t done =
      base::ReadAllAt(fd, buf, size_t{blocks} * kBlock_bytes, uint64_t{lba} * kBlock_bytes);
  return static_cast<int>(done / kBlock_bytes);
}

uint32_t SizeInBlocks(udfread_block_input* in) {
  const off_t end = ::lseek(reinterpret_cast<DescriptorInput*>(in)->fd, 0, SEEK_END);
  return end > 0 ? static_cast<uint32_t>(static_cast<uint64_t>(end) / kBlock_bytes) : 0;
}

class UdfFile : public SourceFile {
 public:
  explicit UdfFile(UDFFILE* file) : file_(file) {
    const int64_t size = udfread_file_size(file_);
    size_ = size > 0 ? static_cast<uint64_t>(size) : 0;
  }
  ~UdfFile() override { udfread_file_close(file_); }
  UdfFile(const UdfFile&) = delete;
  UdfFile& operator=(const UdfFile&) = delete;

  uint64_t Size_bytes() const override { return size_; }

  size_t ReadAt(uint64_t offset, void* into, size_t bytes) override {
    if (offset >= size_) return 0;
    if (bytes > size_ - offset) bytes = static_cast<size_t>(size_ - offset);
    auto* at = static_cast<uint8_t*>(into);
    // Whole blocks straight into the caller's buffer; anything else through the byte stream.
    if (offset % kBlock_bytes == 0 && bytes % kBlock_bytes == 0) {
      const uint32_t blocks = static_cast<uint32_t>(bytes / kBlock_bytes);
      const uint32_t got =
          udfread_read_blocks(file_, at, static_cast<uint32_t>(offset / kBlock_bytes), blocks, 0);
      return size_t{got} * kBlock_bytes;
    }
    if (udfread_file_seek(file_, static_cast<int64_t>(offset), UDF_SEEK_SET) < 0) return 0;
    size_t done = 0;
    while (done < bytes) {
      const ssize_t n = udfread_file_read(file_, at + done, bytes - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    return done;
  }

  std::optional<uint32_t> SectorOf(uint32_t block) const override {
    const uint32_t lba = udfread_file_lba(file_, block);
    if (lba == 0) return std::nullopt;
    return lba;
  }

 private:
  UDFFILE* file_;
  uint64_t size_ = 0;
};

class UdfSource : public FileSetSource {
 public:
  UdfSource(std::string path, base::UniqueFd device, udfread* udf,
            std::unique_ptr<DescriptorInput> input)
      : path_(std::move(path)), device_(std::move(device)), input_(std::move(input)), udf_(udf) {}
  ~UdfSource() override { udfread_close(udf_); }
  UdfSource(const UdfSource&) = delete;
  UdfSource& operator=(const UdfSource&) = delete;

  std::unique_ptr<SourceFile> Open(const std::string& name, std::string* error) override {
    UDFFILE* file = udfread_file_open(udf_, ("/AUDIO_TS/" + name).c_str());
    if (file == nullptr) {
      *error = "no such file";
      return nullptr;
    }
    return std::make_unique<UdfFile>(file);
  }
  bool Exists(const std::string& name) override {
    UDFFILE* file = udfread_file_open(udf_, ("/AUDIO_TS/" + name).c_str());
    if (file == nullptr) return false;
    udfread_file_close(file);
    return true;
  }
  bool HasSectors() const override { return true; }
  const std::string& Path() const override { return path_; }

 private:
  std::string path_;
  base::UniqueFd device_;
  std::unique_ptr<DescriptorInput> input_;
  udfread* udf_;
};

}  // namespace

std::unique_ptr<FileSetSource> OpenUdfSource(const std::string& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  base::UniqueFd device(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) {
    *error = path + " is neither a directory, a disc image file nor a drive";
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // A drive's disc may just have been written past the kernel's cache of its device: what the
  // cache still holds of it is dropped, so that the sectors come from the disc itself.
  if (S_ISBLK(st.st_mode)) (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);

  auto input = std::make_unique<DescriptorInput>();
  input->input.read = &ReadBlocks;
  input->input.size = &SizeInBlocks;
  input->fd = fd;
  udfread* udf = udfread_init();
  if (udf == nullptr) {
    *error = "out of memory";
    return nullptr;
  }
  if (udfread_open_input(udf, &input->input) < 0) {
    udfread_close(udf);
    *error = path + " holds no UDF file system (not a DVD image, or no readable disc in the drive)";
    return nullptr;
  }
  return std::make_unique<UdfSource>(path, std::move(device), udf, std::move(input));
}

}  // namespace dvda
