// SPDX-License-Identifier: GPL-3.0-or-later
// OutputFile: the target is replaced only by a committed file, a second writer is refused while
// the first holds the file, and nothing but regular files (or a missing path) is written to.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/OutputFile.h"
#include "support/FileSnapshot.h"
#include "support/TempDir.h"

namespace {

std::string Read(const std::string& path) {
  // A file that cannot be opened reads as an empty string here, so comparing the result with
  // non-empty text also shows that the file exists.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Put(int fd, const std::string& text) {
  // A short write counts as a failure too. ASSERT_EQ returns only from this helper, so the calling
  // test runs on after a failed write.
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

class OutputFileTest : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return (dir.path() / name).string(); }
  // The hidden files in the folder, sorted.
  std::vector<std::string> Hidden() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().filename().string().front() == '.') names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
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
  EXPECT_EQ(Hidden(), std::vector<std::string>{});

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

// A new file goes into place only under a name no file has: one made meanwhile stays as it was,
// and so does a free name's first writer.
TEST_F(OutputFileTest, ANewFileNeverReplacesOneThatAppearedMeanwhile) {
  std::string error;
  bool taken = true;
  auto out = base::OutputFile::Open(At("rip.log"), &error);
  ASSERT_TRUE(out) << error;
  Put(out->Descriptor(), "mine");
  std::ofstream(At("rip.log")) << "another run's";
  EXPECT_FALSE(out->CommitNew(&taken, &error));
  EXPECT_TRUE(taken);
  EXPECT_EQ(error, "cannot write " + At("rip.log") + ": File exists");
  EXPECT_EQ(Read(At("rip.log")), "another run's");
  EXPECT_EQ(Hidden(), std::vector<std::string>{});

  out = base::OutputFile::Open(At("free.log"), &error);
  ASSERT_TRUE(out) << error;
  Put(out->Descriptor(), "mine");
  ASSERT_TRUE(out->CommitNew(&taken, &error)) << error;
  EXPECT_FALSE(taken);
  EXPECT_EQ(Read(At("free.log")), "mine");
  EXPECT_EQ(Hidden(), std::vector<std::string>{});
}

TEST_F(OutputFileTest, ASecondWriterIsRefusedUntilTheFirstIsDone) {
  std::string error;
  auto first = base::OutputFile::Open(At("out.iso"), &error);
  ASSERT_TRUE(first) << error;
  EXPECT_FALSE(base::OutputFile::Open(At("out.iso"), &error));
  EXPECT_EQ(error, At("out.iso") + " is in use: another run is writing it");
  // The first writer object lives to the end of the test, so it is the commit, not the destructor,
  // that lets the next Open succeed.
  ASSERT_TRUE(first->Commit(&error)) << error;
  // Once the first has put its file in place, the next writer may start.
  EXPECT_TRUE(base::OutputFile::Open(At("out.iso"), &error)) << error;
}

// A killed run of the same user leaves its reservation and its temporary file: both go, and the
// new run writes a file of its own under a new name. A temporary file that a live run holds stays.
TEST_F(OutputFileTest, AKilledWritersFilesAreRemovedAndNeverWrittenTo) {
  const std::string dead = At(".out.iso.AAAAAAAAAAAA.merivox-part");
  const std::string held = At(".out.iso.BBBBBBBBBBBB.merivox-part");
  std::ofstream(dead) << "left by a killed run";
  ASSERT_EQ(::link(dead.c_str(), base::OutputFile::ReservationPathFor(At("out.iso")).c_str()), 0);
  std::ofstream(held) << "held by a live run";
  const int live = ::open(held.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  std::string error;
  auto out = base::OutputFile::Open(At("out.iso"), &error);
  ASSERT_TRUE(out) << error;
  EXPECT_NE(out->TemporaryPath(), dead);
  EXPECT_NE(out->TemporaryPath(), held);
  EXPECT_FALSE(std::filesystem::exists(dead));
  Put(out->Descriptor(), "whole");
  ASSERT_TRUE(out->Commit(&error)) << error;
  EXPECT_EQ(Read(At("out.iso")), "whole");
  EXPECT_EQ(Hidden(), std::vector<std::string>{".out.iso.BBBBBBBBBBBB.merivox-part"});
  EXPECT_EQ(Read(held), "held by a live run");
  ::close(live);

  // Each run's temporary name is new: twelve letters and digits no one knows beforehand.
  auto first = base::OutputFile::Open(At("a.iso"), &error);
  auto second = base::OutputFile::Open(At("b.iso"), &error);
  ASSERT_TRUE(first && second) << error;
  const std::string a = std::filesystem::path(first->TemporaryPath()).filename();
  const std::string b = std::filesystem::path(second->TemporaryPath()).filename();
  ASSERT_EQ(a.size(), std::string(".a.iso..merivox-part").size() + 12) << a;
  EXPECT_NE(a.substr(7, 12), b.substr(7, 12));
}

TEST_F(OutputFileTest, OnlyRegularFilesOrMissingPathsAreTargets) {
  ASSERT_EQ(::mkfifo(At("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(At("folder").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("nowhere", At("dangling").c_str()), 0);
  // Taken once the odd targets exist, so a temporary file left by a refused Open would show up as
  // a change.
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
    // Declared afresh for each case, so a message from an earlier refusal cannot satisfy this one.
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
  // Renaming a finished file onto the link's own path would turn the link into a regular file; the
  // link has to survive.
  EXPECT_TRUE(std::filesystem::is_symlink(At("link.iso")));
}

}  // namespace
