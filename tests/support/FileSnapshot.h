// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a folder holds, entry by entry (a file's bytes, a link's target, a directory, anything
// else by its type), so that a test can show that a run left every file it did not own exactly
// as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

// Every regular file below `dir`, by its path relative to `dir`, with its bytes; empty when `dir`
// is not a folder.
inline std::map<std::string, std::vector<std::uint8_t>> RegularFiles(
    const std::filesystem::path& dir) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  if (!std::filesystem::is_directory(dir)) return files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[std::filesystem::relative(e.path(), dir).string()] =
        std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

class FileSnapshot {
 public:
  explicit FileSnapshot(const std::filesystem::path& dir) : dir_(dir), entries_(Take(dir)) {}

  // Every entry of the snapshot is still there, unchanged; entries not in `added` are the only
  // ones the folder holds besides (names relative to the folder).
  void ExpectUnchanged(const std::set<std::string>& added = {}) const {
    const auto now = Take(dir_);
    for (const auto& [name, what] : entries_) {
      const auto it = now.find(name);
      if (it == now.end()) {
        ADD_FAILURE() << name << " is gone";
      } else if (it->second != what) {
        ADD_FAILURE() << name << " changed";
      }
    }
    for (const auto& [name, what] : now) {
      if (!entries_.count(name) && !added.count(name)) ADD_FAILURE() << name << " was left behind";
    }
  }

 private:
  // A file's bytes in one read: byte by byte through a stream iterator, the tens of megabytes of
  // a signal test took minutes in a debug build with sanitizers.
  static std::string Contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
  }
  static std::map<std::string, std::string> Take(const std::filesystem::path& dir) {
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      const std::filesystem::path& p = it->path();
      const std::string name = std::filesystem::relative(p, dir).string();
      struct stat st {};
      if (::lstat(p.c_str(), &st) != 0) continue;
      if (S_ISREG(st.st_mode)) {
        entries[name] = "file:" + Contents(p);
      } else if (S_ISLNK(st.st_mode)) {
        entries[name] = "link:" + std::filesystem::read_symlink(p, ec).string();
      } else {
        entries[name] = "type:" + std::to_string(st.st_mode & S_IFMT);
      }
    }
    return entries;
  }

  std::filesystem::path dir_;
  std::map<std::string, std::string> entries_;
};

}  // namespace testing_support
