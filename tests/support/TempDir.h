// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh directory under the temporary directory, removed with everything in it at the end;
// and TMPDIR pointed at one for the life of an object, for code that makes its own directories
// there.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testing_support {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "merivox-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class ScratchTmp {
 public:
  ScratchTmp() { ::setenv("TMPDIR", dir_.path().c_str(), 1); }
  ~ScratchTmp() { ::unsetenv("TMPDIR"); }
  ScratchTmp(const ScratchTmp&) = delete;
  ScratchTmp& operator=(const ScratchTmp&) = delete;
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
};

}  // namespace testing_support
