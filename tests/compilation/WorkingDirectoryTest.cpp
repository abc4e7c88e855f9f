// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "advice/UserAdvice.h"
#include "compilation/WorkingDirectory.h"
#include "support/ChildProcess.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using compilation::WorkingDirectory;

namespace {

using testing_support::ScratchTmp;

// The base directory of the run directories, under the test's TMPDIR.
fs::path Base() { return compilation::BaseDirectoryPath(); }

void WriteFile(const fs::path& path, const std::string& text = "data") {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
// What a crashed run may leave in its directory: WAV files and a half-written file set.
void FillLikeARun(const fs::path& dir) {
  WriteFile(dir / "123451.wav");
  WriteFile(dir / "DVD-A" / "AUDIO_TS" / "ATS_01_1.AOB");
  WriteFile(dir / "DVD-A" / "AUDIO_TS" / "AUDIO_PP.IFO");
  fs::create_directories(dir / "DVD-A" / "VIDEO_TS");
}

// Another running program: the helper process sweeps and creates its working directory at
// start and holds it until released (or killed, which leaves the directory like a crash).
class Instance {
 public:
  // The path line arrives once the directory exists and its flag is locked.
  Instance() : dirPath_(process_.ReadLine()) {}

  const std::string& dirPath() const { return dirPath_; }
  // Closes the program the ordinary way; returns its exit status.
  int Release() {
    process_.WriteLine("release");
    return process_.Wait();
  }
  // Ends the program without its close: the directory stays behind, its lock goes.
  void Kill() { process_.Kill(); }

 private:
  testing_support::ChildProcess process_{{WORKDIR_INSTANCE}};
  std::string dirPath_;
};

}  // namespace

TEST(WorkingDirectory, TemporaryPathComesFromTmpdirWithOneSlash) {
  struct Case {
    std::optional<std::string> tmpdir;
    std::string expected;
  } cases[] = {
      {std::nullopt, "/var/tmp/"},
      {"", "/var/tmp/"},
      {"/var/scratch", "/var/scratch/"},
      {"/var/scratch/", "/var/scratch/"},
  };
  for (const Case& k : cases) {
    if (k.tmpdir) {
      ::setenv("TMPDIR", k.tmpdir->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    EXPECT_EQ(compilation::TemporaryPath(), k.expected);
    EXPECT_EQ(compilation::BaseDirectoryPath(),
              k.expected + "Merivox-" + std::to_string(::geteuid()));
  }
  ::unsetenv("TMPDIR");
}

TEST(WorkingDirectory, MissingBaseIsLeftAloneByTheSweepAndMadeByCreation) {
  ScratchTmp tmp;
  compilation::SweepStaleDirectories();
  EXPECT_TRUE(fs::is_empty(tmp.path()));

  ScriptedMessageBoxes boxes;
  int closeRequests = 0;
  std::string dirPath;
  {
    WorkingDirectory wd([&] { ++closeRequests; });
    ASSERT_TRUE(wd.CreateWorkingDirectory());
    dirPath = wd.dirPath();
    EXPECT_EQ(fs::path(dirPath).parent_path(), Base());
    EXPECT_EQ(fs::path(dirPath).filename().string().find_first_not_of("0123456789"),
              std::string::npos);
    struct stat st {};
    ASSERT_EQ(::lstat(Base().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::lstat((dirPath + "/flag").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_GE(wd.flagHandle(), 0);
    // The lock is what marks the directory as in use.
    int probe = ::open((dirPath + "/flag").c_str(), O_WRONLY | O_CLOEXEC);
    EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
    ::close(probe);
    FillLikeARun(dirPath);
  }  // destruction releases: the run's directory goes with everything in it
  EXPECT_FALSE(fs::exists(dirPath));
  EXPECT_FALSE(fs::exists(Base()));
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(closeRequests, 0);
}

TEST(WorkingDirectory, ReleaseWithoutCreationOnlySweeps) {
  ScratchTmp tmp;
  WriteFile(Base() / "stray.wav");
  fs::permissions(Base(), fs::perms::owner_all, fs::perm_options::replace);
  WorkingDirectory wd;
  wd.ReleaseWorkingDirectory();
  wd.ReleaseWorkingDirectory();
  EXPECT_EQ(wd.flagHandle(), -1);
  EXPECT_FALSE(fs::exists(Base()));
}

TEST(WorkingDirectory, RunningInstancesLeaveEachOtherAloneUntilTheLastOneCloses) {
  ScratchTmp tmp;
  Instance first;
  ASSERT_FALSE(first.dirPath().empty());

  compilation::SweepStaleDirectories();  // this program's start
  WorkingDirectory own;
  ASSERT_TRUE(own.CreateWorkingDirectory());
  FillLikeARun(own.dirPath());
  Instance second;  // its start sweeps too
  ASSERT_FALSE(second.dirPath().empty());
  EXPECT_EQ(std::set<std::string>({first.dirPath(), own.dirPath(), second.dirPath()}).size(), 3u);
  EXPECT_TRUE(fs::exists(first.dirPath() + "/flag"));
  EXPECT_TRUE(fs::exists(own.dirPath() + "/DVD-A/AUDIO_TS/ATS_01_1.AOB"));

  const std::string ownPath = own.dirPath();
  own.ReleaseWorkingDirectory();
  EXPECT_FALSE(fs::exists(ownPath));
  EXPECT_TRUE(fs::exists(first.dirPath() + "/flag"));
  EXPECT_TRUE(fs::exists(second.dirPath() + "/flag"));

  EXPECT_EQ(second.Release(), 0);
  EXPECT_FALSE(fs::exists(second.dirPath()));
  EXPECT_TRUE(fs::exists(first.dirPath() + "/flag"));
  EXPECT_TRUE(fs::exists(Base()));

  EXPECT_EQ(first.Release(), 0);
  EXPECT_FALSE(fs::exists(Base()));
}

TEST(WorkingDirectory, SweepDeletesEverythingNobodyHolds) {
  ScratchTmp tmp;
  Instance crashed;
  ASSERT_FALSE(crashed.dirPath().empty());
  crashed.Kill();
  const fs::path leftover = crashed.dirPath();
  ASSERT_TRUE(fs::exists(leftover / "flag"));
  FillLikeARun(leftover);
  const fs::path withoutFlag = Base() / "4711";
  FillLikeARun(withoutFlag);
  WriteFile(Base() / "stray.wav");
  Instance running;
  ASSERT_FALSE(running.dirPath().empty());
  // The running instance's start swept already; make the leftovers again for this program's.
  FillLikeARun(leftover);
  WriteFile(leftover / "flag");
  FillLikeARun(withoutFlag);
  WriteFile(Base() / "stray.wav");
  FillLikeARun(running.dirPath());

  compilation::SweepStaleDirectories();
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(Base())) left.push_back(entry.path());
  EXPECT_EQ(left, std::vector<fs::path>{running.dirPath()});
  EXPECT_TRUE(fs::exists(running.dirPath() + "/DVD-A/AUDIO_TS/ATS_01_1.AOB"));

  EXPECT_EQ(running.Release(), 0);
  EXPECT_FALSE(fs::exists(Base()));
}

TEST(WorkingDirectory, PlantedLinksAreRemovedAsLinksAndNeverFollowed) {
  ScratchTmp tmp;
  const fs::path victim = tmp.path() / "victim";
  WriteFile(victim / "keep.txt", "precious");
  WriteFile(victim / "sub" / "deep.txt", "precious");
  fs::create_directory(Base());
  fs::permissions(Base(), fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directory_symlink(victim, Base() / "planted");
  fs::create_symlink(victim / "keep.txt", Base() / "planted-file");
  const fs::path stale = Base() / "1001";
  FillLikeARun(stale);
  fs::create_directory_symlink(victim, stale / "DVD-A" / "AUDIO_TS" / "link");
  fs::create_symlink(victim / "keep.txt", stale / "123452.wav");
  // A flag that is a link proves nothing: the probe neither follows it nor deletes that run.
  const fs::path linkedFlag = Base() / "1002";
  FillLikeARun(linkedFlag);
  fs::create_symlink(victim / "keep.txt", linkedFlag / "flag");

  compilation::SweepStaleDirectories();
  EXPECT_FALSE(fs::exists(fs::symlink_status(Base() / "planted")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Base() / "planted-file")));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(linkedFlag / "DVD-A" / "AUDIO_TS" / "ATS_01_1.AOB"));
  EXPECT_EQ(ReadFile(victim / "keep.txt"), "precious");
  EXPECT_EQ(ReadFile(victim / "sub" / "deep.txt"), "precious");

  // Deleting a tree by a path that is itself a link leaves the link's target alone.
  fs::create_directory_symlink(victim, tmp.path() / "alias");
  compilation::DeleteTree((tmp.path() / "alias").string());
  compilation::DeleteTree((victim / "keep.txt").string());
  EXPECT_EQ(ReadFile(victim / "keep.txt"), "precious");
  EXPECT_EQ(ReadFile(victim / "sub" / "deep.txt"), "precious");
  compilation::DeleteTree(linkedFlag.string() + "/");
  EXPECT_FALSE(fs::exists(linkedFlag));
  EXPECT_EQ(ReadFile(victim / "keep.txt"), "precious");
}

TEST(WorkingDirectory, UnsafeBaseIsRefusedWithBothMessagesAndLeftAlone) {
  enum class Setup { LinkToOwnDirectory, PlainFile, TemporaryPathIsAFile, OwnedBySomeoneElse };
  // Last, because without the privilege to give a directory away that case is skipped.
  for (Setup setup : {Setup::LinkToOwnDirectory, Setup::PlainFile, Setup::TemporaryPathIsAFile,
                      Setup::OwnedBySomeoneElse}) {
    SCOPED_TRACE(static_cast<int>(setup));
    ScratchTmp tmp;
    fs::path kept;  // something the refused base holds, which must survive
    switch (setup) {
      case Setup::OwnedBySomeoneElse:
        fs::create_directory(Base());
        kept = Base() / "777" / "123451.wav";
        WriteFile(kept);
        if (::chown(Base().c_str(), 65534, 65534) != 0) {
          GTEST_SKIP() << "giving a directory away needs privileges";
        }
        break;
      case Setup::LinkToOwnDirectory:
        kept = tmp.path() / "elsewhere" / "777" / "123451.wav";
        WriteFile(kept);
        fs::create_directory_symlink(tmp.path() / "elsewhere", Base());
        break;
      case Setup::PlainFile:
        kept = Base();
        WriteFile(kept);
        break;
      case Setup::TemporaryPathIsAFile:
        kept = tmp.path() / "not-a-directory";
        WriteFile(kept);
        ::setenv("TMPDIR", kept.c_str(), 1);
        break;
    }

    ScriptedMessageBoxes boxes;
    int closeRequests = 0;
    WorkingDirectory wd([&] { ++closeRequests; });
    compilation::SweepStaleDirectories();
    EXPECT_FALSE(wd.CreateWorkingDirectory());
    // Each box keeps its own first line and says under it what to do.
    const std::string base = compilation::BaseDirectoryPath();
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{
                  "ERROR::CreateDirectory::TEMP\n" + advice::AdviceForNoWorkingDirectory(base),
                  "ERROR::CreateFile::FLAG\n" + advice::AdviceForNoLockFile(base)}));
    for (const auto& box : boxes.Shown()) {
      EXPECT_EQ(box.caption, "Merivox");
      EXPECT_EQ(box.buttons, platform::Buttons::Ok);
      EXPECT_EQ(box.icon, platform::Icon::Error);
    }
    EXPECT_EQ(closeRequests, 1);
    EXPECT_TRUE(wd.dirPath().empty());
    EXPECT_EQ(wd.flagHandle(), -1);
    wd.ReleaseWorkingDirectory();  // the frame's close still sweeps
    EXPECT_TRUE(fs::exists(kept));
  }
}

TEST(WorkingDirectory, ATakenNameMovesTheRunToTheNextFreeTick) {
  ScratchTmp tmp;
  fs::create_directory(Base());
  fs::permissions(Base(), fs::perms::owner_all, fs::perm_options::replace);
  const std::uint64_t now = compilation::MillisecondTick();
  std::set<std::string> taken;
  for (std::uint64_t t = now; t < now + 200; ++t) {
    taken.insert(std::to_string(t));
    WriteFile(Base() / std::to_string(t) / "123451.wav", "someone else's");
  }
  WorkingDirectory wd;
  ASSERT_TRUE(wd.CreateWorkingDirectory());
  const std::string name = fs::path(wd.dirPath()).filename();
  EXPECT_FALSE(taken.count(name));
  EXPECT_GE(std::stoull(name), now);
  for (const std::string& t : taken) {
    EXPECT_EQ(ReadFile(Base() / t / "123451.wav"), "someone else's");
  }
}

// A base opened up to others gets a FIFO planted as a run directory's flag: the next start closes
// the base again, leaves the FIFO where it is (it proves nothing) and does not wait on it, and a
// second instance starts beside it, the base lock being free.
TEST(WorkingDirectory, AnOpenedUpBaseIsClosedAgainAndAPlantedFifoFlagHoldsNoStart) {
  ScratchTmp tmp;
  fs::create_directories(Base() / "555");
  fs::permissions(Base(), fs::perms::all);
  const fs::path fifo = Base() / "555" / "flag";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  // Planted by another user, where we may (as root); the case holds for our own files too.
  if (::chown((Base() / "555").c_str(), 65534, 65534) != 0 ||
      ::chown(fifo.c_str(), 65534, 65534) != 0) {
    // Not root: the files stay ours.
  }

  Instance first;
  ASSERT_FALSE(first.dirPath().empty());
  EXPECT_EQ(fs::status(Base()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
  Instance second;
  EXPECT_FALSE(second.dirPath().empty());
  EXPECT_EQ(second.Release(), 0);
  EXPECT_EQ(first.Release(), 0);
  EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
}
