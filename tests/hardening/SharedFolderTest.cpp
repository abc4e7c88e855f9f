// SPDX-License-Identifier: GPL-3.0-or-later
// Outputs in a folder that other users write in too (/tmp, a shared drop folder): a link or a
// temporary file that another user planted is neither followed nor reused, and every output is
// created with the permissions the user's umask gives. The other user is a real one (nobody),
// whose files are made by runuser; without root or runuser the tests are skipped.

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dvda/WavFixture.h"
#include "hardening/FaultSupport.h"
#include "support/FileSnapshot.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using hardening::Contains;
using hardening::RunCli;

namespace {

// Sets the umask for the life of the object (the runs it starts inherit it).
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t old_;
};

struct stat Stat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

class SharedFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const passwd* other = ::getpwnam("nobody");
    if (::geteuid() != 0 || other == nullptr || ::access("/usr/sbin/runuser", X_OK) != 0)
      GTEST_SKIP() << "needs root, the user nobody and runuser";
    otherUid = other->pw_uid;
    // A sticky folder anyone can write in, reachable by the other user.
    fs::permissions(dir.path(), fs::perms(0755));
    fs::create_directory(Shared());
    ASSERT_EQ(::chmod(Shared().c_str(), 01777), 0);
    dvda::test::WriteWav(In("song.wav"), dvda::test::PatternAudio(40000, 3));
    const auto r =
        RunCli(scratch.path(), {"author", "--output", In("set"), "--group", In("song.wav")});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  std::string In(const std::string& name) const { return (dir.path() / name).string(); }
  std::string Shared(const std::string& name = "") const {
    return (dir.path() / "shared" / name).string();
  }
  // Runs a shell command as the other user.
  void AsOther(const std::string& command) {
    ASSERT_EQ(std::system(("/usr/sbin/runuser -u nobody -- sh -c '" + command + "'").c_str()), 0)
        << command;
  }

  uid_t otherUid = 0;
  testing_support::TempDir dir, scratch;
};

TEST_F(SharedFolder, AnotherUsersLinkIsNotFollowedAndTheRefusalSaysWhy) {
  const std::string victim = Shared("victim"), link = Shared("out.iso");
  AsOther("umask 077; echo private > " + victim + "; ln -s victim " + link);
  ASSERT_EQ(Stat(link).st_uid, otherUid);
  const testing_support::FileSnapshot before(Shared());
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"image", In("set"), link},
           {"--dvd-image", link, "drives"},
       }) {
    const auto r = RunCli(scratch.path(), args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(Contains(r.err, "cannot write " + link + ": " + link +
                                    " is a symbolic link that another user made in a folder anyone "
                                    "can write in; it is not followed"))
        << r.err;
    before.ExpectUnchanged();
  }
  EXPECT_EQ(Stat(victim).st_uid, otherUid);

  // The user's own link there, and another user's link in a folder of the user's own, are
  // followed as always.
  std::ofstream(In("mine.iso")) << "old";
  std::ofstream(In("theirs-target.iso")) << "old";
  ASSERT_EQ(::symlink(In("mine.iso").c_str(), Shared("mine.iso").c_str()), 0);
  ASSERT_EQ(::symlink(In("theirs-target.iso").c_str(), In("theirs.iso").c_str()), 0);
  ASSERT_EQ(::lchown(In("theirs.iso").c_str(), otherUid, otherUid), 0);
  for (const std::string& target : {Shared("mine.iso"), In("theirs.iso")}) {
    const auto r = RunCli(scratch.path(), {"image", In("set"), target});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(target));
  }
  EXPECT_GT(fs::file_size(In("mine.iso")), 40000u);
  EXPECT_GT(fs::file_size(In("theirs-target.iso")), 40000u);
}

TEST_F(SharedFolder, AnotherUsersTemporaryFileIsNeverTakenOver) {
  // The name the earlier versions wrote under, planted writable for all.
  const std::string planted = Shared(".out.iso.merivox-part");
  AsOther("echo planted > " + planted + "; chmod 666 " + planted);
  const Umask mask(022);
  const auto r = RunCli(scratch.path(), {"image", In("set"), Shared("out.iso")});
  ASSERT_EQ(r.status, 0) << r.err;
  const struct stat image = Stat(Shared("out.iso"));
  EXPECT_EQ(image.st_uid, 0u);
  EXPECT_EQ(image.st_mode & 0777, 0644u);
  EXPECT_GT(image.st_size, 40000);
  // The planted file is as it was, and nothing else was left.
  EXPECT_EQ(Stat(planted).st_uid, otherUid);
  EXPECT_EQ(testing_support::ReadText(planted), "planted\n");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Shared())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".out.iso.merivox-part", "out.iso"}));
}

// Every command that writes files creates them as 0666 less the umask, as cp does.
TEST_F(SharedFolder, OutputsHaveThePermissionsTheUmaskGives) {
  ASSERT_EQ(RunCli(scratch.path(), {"image", In("set"), In("disc.iso")}).status, 0);
  for (const mode_t mask : {mode_t{077}, mode_t{027}, mode_t{002}}) {
    SCOPED_TRACE(mask);
    const Umask umask(mask);
    const fs::path out = dir.path() / ("out" + std::to_string(mask));
    fs::create_directory(out);
    const std::string iso = (out / "image.iso").string(), burnt = (out / "burnt.iso").string();
    ASSERT_EQ(RunCli(scratch.path(), {"image", In("set"), iso}).status, 0);
    const auto drives = RunCli(scratch.path(), {"--dvd-image", burnt, "drives"});
    const int drive = hardening::DriveIndex(drives.out, burnt);
    ASSERT_GE(drive, 0) << drives.out;
    const auto burn = RunCli(scratch.path(), {"--dvd-image", burnt, "burn", "--drive",
                                              std::to_string(drive), "--group", In("song.wav")});
    ASSERT_EQ(burn.status, 0) << burn.err;
    ASSERT_EQ(RunCli(scratch.path(), {"extract", In("disc.iso"), "--output", (out / "x").string()})
                  .status,
              0);
    ASSERT_EQ(RunCli(scratch.path(), {"demo-cd", (out / "demo").string()}).status, 0);
    for (const fs::path& file : {fs::path(iso), fs::path(burnt), out / "x" / "1-01.wav",
                                 out / "demo" / "demo.cue", out / "demo" / "demo.bin"})
      EXPECT_EQ(Stat(file).st_mode & 0777, 0666u & ~mask) << file;
  }
}

}  // namespace
