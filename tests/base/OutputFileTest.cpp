// SPDX-License-Identifier: GPL-3.0-or-later
// OutputFile: the target is replaced only by a committed file, a second writer is refused while
// the first holds the file, and nothing but regular files (or a missing path) is written to.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "base/OutputFile.h"
#include "support/FileSnapshot.h"
#include "support/TempDir.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Put(int fd, const std::string& text) {
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

class OutputFileTest : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return (dir.path() / name).string(); }
  testing_support::TempDir dir;
};

TEST_F(OutputFileTest, TheTargetChangesOnlyWhenTheWrittenFileIsCommitted) {
  std::ofstream(At("out.iso")) << "old image";
  ASSERT_EQ(::chmod(At("out.iso").c_str(), 0600), 0);
  std::string error;
  {
    auto out = base::OutputFile::Open(At("out.iso"), &error);
    ASSERT_TRUE(out) << error;
    Put(out->Descriptor(), "half");
    EXPECT_EQ(Read(At("out.iso")), "old image");
  }  // dropped: discarded
  EXPECT_EQ(Read(At("out.iso")), "old image");
  EXPECT_FALSE(std::filesystem::exists(base::OutputFile::TemporaryPathFor(At("out.iso"))));

  auto out = base::OutputFile::Open(At("out.iso"), &error);
  ASSERT_TRUE(out) << error;
  Put(out->Descriptor(), "new image");
  ASSERT_TRUE(out->Commit(&error)) << error;
  EXPECT_EQ(Read(At("out.iso")), "new image");
  struct stat st {};
  ASSERT_EQ(::stat(At("out.iso").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a replaced file keeps its permissions";
  const testing_support::FileSnapshot after(dir.path());
  out.reset();
  after.ExpectUnchanged();
}

TEST_F(OutputFileTest, ASecondWriterIsRefusedUntilTheFirstIsDone) {
  std::string error;
  auto first = base::OutputFile::Open(At("out.iso"), &error);
  ASSERT_TRUE(first) << error;
  EXPECT_FALSE(base::OutputFile::Open(At("out.iso"), &error));
  EXPECT_EQ(error, At("out.iso") + " is in use: another run is writing it");
  ASSERT_TRUE(first->Commit(&error)) << error;
  // Once the first has put its file in place, the next writer may start.
  EXPECT_TRUE(base::OutputFile::Open(At("out.iso"), &error)) << error;
}

TEST_F(OutputFileTest, AKilledWritersTemporaryFileIsTakenOver) {
  std::ofstream(base::OutputFile::TemporaryPathFor(At("out.iso"))) << "left by a killed run";
  std::string error;
  auto out = base::OutputFile::Open(At("out.iso"), &error);
  ASSERT_TRUE(out) << error;
  Put(out->Descriptor(), "whole");
  ASSERT_TRUE(out->Commit(&error)) << error;
  EXPECT_EQ(Read(At("out.iso")), "whole");
}

TEST_F(OutputFileTest, OnlyRegularFilesOrMissingPathsAreTargets) {
  ASSERT_EQ(::mkfifo(At("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(At("folder").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("nowhere", At("dangling").c_str()), 0);
  const testing_support::FileSnapshot before(dir.path());
  struct Case {
    std::string target, error;
  } cases[] = {
      {At("fifo"), At("fifo") + " is a FIFO, not a regular file"},
      {At("folder"), At("folder") + " is a directory, not a regular file"},
      {"/dev/null", "/dev/null is a device, not a regular file"},
      {At("dangling"), At("dangling") + " is a symbolic link to a missing file"},
      {At("no/such/folder.iso"),
       "cannot write " + At("no/such/folder.iso") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(base::OutputFile::Open(c.target, &error)) << c.target;
    EXPECT_EQ(error, c.error);
  }
  before.ExpectUnchanged();
}

TEST_F(OutputFileTest, ALinkedTargetIsWrittenWhereTheLinkPoints) {
  ASSERT_EQ(::mkdir(At("images").c_str(), 0700), 0);
  std::ofstream(At("images/disc.iso")) << "old";
  ASSERT_EQ(::symlink("images/disc.iso", At("link.iso").c_str()), 0);
  std::string error;
  auto out = base::OutputFile::Open(At("link.iso"), &error);
  ASSERT_TRUE(out) << error;
  Put(out->Descriptor(), "new");
  ASSERT_TRUE(out->Commit(&error)) << error;
  EXPECT_EQ(Read(At("images/disc.iso")), "new");
  EXPECT_TRUE(std::filesystem::is_symlink(At("link.iso")));
}

}  // namespace
