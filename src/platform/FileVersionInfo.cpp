// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileVersionInfo.h"

#include <elf.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>

namespace platform {
namespace {

// Reads `length` bytes at `offset` of the ELF image into `out`; false past its end.
using RangeReader = std::function<bool(uint64_t offset, size_t length, void* out)>;

// Section names are short; a longer string table is not worth reading whole.
constexpr uint64_t kMaxNameTable_bytes = 1 << 20;
constexpr uint64_t kMaxSection_bytes = 1 << 16;

template <typename Ehdr, typename Shdr>
std::optional<std::vector<uint8_t>> FindSection(const RangeReader& read) {
  Ehdr header;
  if (!read(0, sizeof header, &header)) return std::nullopt;
  if (header.e_shentsize != sizeof(Shdr) || header.e_shnum == 0) return std::nullopt;
  auto sectionHeader = [&](uint64_t index, Shdr& out) {
    return index < header.e_shnum && read(header.e_shoff + index * sizeof(Shdr), sizeof out, &out);
  };
  Shdr namesHeader;
  if (!sectionHeader(header.e_shstrndx, namesHeader) || namesHeader.sh_size > kMaxNameTable_bytes) {
    return std::nullopt;
  }
  std::vector<char> names(namesHeader.sh_size);
  if (!read(namesHeader.sh_offset, names.size(), names.data())) return std::nullopt;
  const size_t wantedLength = std::strlen(kVersionSectionName);
  for (uint64_t i = 0; i < header.e_shnum; ++i) {
    Shdr section;
    if (!sectionHeader(i, section)) return std::nullopt;
    if (section.sh_name >= names.size() || names.size() - section.sh_name <= wantedLength) continue;
    if (std::memcmp(names.data() + section.sh_name, kVersionSectionName, wantedLength + 1) != 0) {
      continue;
    }
    if (section.sh_type == SHT_NOBITS || section.sh_size > kMaxSection_bytes) return std::nullopt;
    std::vector<uint8_t> data(section.sh_size);
    if (!read(section.sh_offset, data.size(), data.data())) return std::nullopt;
    return data;
  }
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> FindVersionSection(const RangeReader& read) {
  unsigned char ident[EI_NIDENT];
  // Header fields are used as they lie in memory, so only little-endian files are accepted.
  if (!read(0, sizeof ident, ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
      ident[EI_DATA] != ELFDATA2LSB) {
    return std::nullopt;
  }
  switch (ident[EI_CLASS]) {
    case ELFCLASS64:
      return FindSection<Elf64_Ehdr, Elf64_Shdr>(read);
    case ELFCLASS32:
      return FindSection<Elf32_Ehdr, Elf32_Shdr>(read);
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<std::vector<uint8_t>> FindVersionSection(std::span<const uint8_t> elf) {
  return FindVersionSection([elf](uint64_t offset, size_t length, void* out) {
    // Written as a subtraction because offset + length could wrap around for a huge offset.
    if (offset > elf.size() || elf.size() - offset < length) return false;
    std::memcpy(out, elf.data() + offset, length);
    return true;
  });
}

std::optional<std::vector<uint8_t>> ReadFileVersionBlock(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return FindVersionSection([&in](uint64_t offset, size_t length, void* out) {
    if (offset > uint64_t{std::numeric_limits<std::streamoff>::max()}) return false;
    // A read past the end leaves the stream in a failed state, in which seekg would do nothing.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(
        in.read(static_cast<char*>(out), static_cast<std::streamsize>(length)));
  });
}

std::string ModuleFileName() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  // readlink adds no final zero and cuts a long path silently, so a completely filled buffer
  // counts as a failure.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return {};
  return std::string(buffer, static_cast<size_t>(n));
}

}  // namespace platform
