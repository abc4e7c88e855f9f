#include "compilation/WorkingDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/ScriptedMessageBoxes.h"

namespace fs = std::filesystem;
using compilation::WorkingDirectory;

namespace {

// Points TMPDIR at a fresh directory of its own for the life of the object.
class ScratchTmp {
 public:
  ScratchTmp() {
    std::string pattern = (fs::temp_directory_path() / "workdir-test-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    ::setenv("TMPDIR", dir_.c_str(), 1);
  }
  ~ScratchTmp() {
    ::unsetenv("TMPDIR");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  const fs::path& path() const { return dir_; }

 private:
  fs::path dir_;
};

}  // namespace

TEST(WorkingDirectory, CreatesALockedRunDirectoryAndRemovesItOnRelease) {
  ScratchTmp tmp;
  ScriptedMessageBoxes boxes;
  int closeRequests = 0;
  WorkingDirectory wd([&] { ++closeRequests; });
  compilation::SweepStaleDirectories();
  ASSERT_TRUE(wd.CreateWorkingDirectory());
  const fs::path base = compilation::BaseDirectoryPath();
  EXPECT_EQ(fs::path(wd.dirPath()).parent_path(), base);
  EXPECT_TRUE(fs::exists(fs::path(wd.dirPath()) / "flag"));
  EXPECT_GE(wd.flagHandle(), 0);
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(closeRequests, 0);
  wd.ReleaseWorkingDirectory();
  EXPECT_FALSE(fs::exists(base));
}
