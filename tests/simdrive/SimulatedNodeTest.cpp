// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated device node as the system's own tools see it: shell redirection, dd and cat
// read the medium; a descriptor duplicated or inherited across exec is the drive's; every way
// of asking what the node is answers a block device 11:N and never the state file behind it,
// so that no client acts on the real system for a simulated node.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "simdrive/SimRun.h"
#include "support/CdImageFixture.h"
#include "support/TempDir.h"

namespace {

using simdrive_test::Client;
using simdrive_test::Lines;
using testing_support::ReadFileBytes;

TEST(SimulatedNode, ShellsDdAndCatReadTheMediumThroughEveryDescriptorOfIt) {
  testing_support::TempDir dir;
  const auto image = dir.path() / "medium";
  {
    std::ofstream out(image, std::ios::binary);
    for (int i = 0; i < 48 * 2048; ++i) out.put(static_cast<char>(i * 7 + i / 2048));
  }
  const auto bytes = ReadFileBytes(image);
  // Drive 1 so that the index shows in the device numbers.
  const std::string script =
      "wc -c < /dev/sr1; "
      "dd if=/dev/sr1 of=dd.out bs=8192 status=none; cat /dev/sr1 > cat.out; "
      // A descriptor inherited across exec, and a copy of it made with dup2.
      "exec 3</dev/sr1 4<&3; "
      "for node in /dev/sr1 /proc/self/fd/3 /dev/fd/4; do stat -L -c '%F %t:%T' $node; done; "
      "head -c 10000 <&4 > head.out; "
      // The copies share the open's position, as on the device.
      "head -c 2048 <&3 > next.out; "
      // A stream opened with fopen (md5sum's) reads the medium too.
      "md5sum < medium | cut -c1-32; md5sum /dev/sr1 | cut -c1-32";
  auto r = Client(dir.path(), {"empty", "written:dvd-r:" + image.string()},
                  {"bash", "-c", "cd \"$0\" && " + script, dir.path().string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 6u) << r.out;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
            (std::vector<std::string>{std::to_string(bytes.size()), "block special file b:1",
                                      "block special file b:1", "block special file b:1"}));
  EXPECT_EQ(lines[5], lines[4]);
  EXPECT_EQ(ReadFileBytes(dir.path() / "dd.out"), bytes);
  EXPECT_EQ(ReadFileBytes(dir.path() / "cat.out"), bytes);
  EXPECT_EQ(ReadFileBytes(dir.path() / "head.out"),
            std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10000));
  // head reads in blocks, so the second read starts somewhere after the first 10000 bytes.
  const auto next = ReadFileBytes(dir.path() / "next.out");
  ASSERT_EQ(next.size(), 2048u);
  EXPECT_NE(next, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 2048));
}

TEST(SimulatedNode, NoWayOfAskingHandsAClientTheRealFileOrAnotherDevice) {
  testing_support::TempDir dir;
  const std::string cue = testing_support::MakeCdImage(dir.path(), {{true, 75}});
  // stat (statx in coreutils), lstat, fstat of an inherited descriptor, the names the node
  // resolves to, and a node the run does not simulate.
  const std::string script =
      "stat -c '%F %t:%T %i' /dev/sr0; stat -L -c '%F %t:%T %i' /dev/sr0; "
      "exec 3</dev/sr0; stat -L -c '%F %t:%T %i' /proc/self/fd/3; "
      "stat -c '%F %t:%T %i' - <&3; "
      "realpath /dev/sr0; readlink -f /dev/sr0; "
      "test -e /dev/sr1 && echo sr1 exists || echo no sr1";
  auto r = Client(dir.path(), {"audio-cd:" + cue}, {"bash", "-c", script});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 7u) << r.out;
  // The fstat of an inherited descriptor (stat -) too; the inode is the simulation's, not that
  // of the state file behind the descriptor.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i].substr(0, 23), "block special file b:0 ") << r.out;
    EXPECT_EQ(lines[i], lines[0]) << r.out;
  }
  EXPECT_EQ(lines[4], "/dev/sr0");
  EXPECT_EQ(lines[5], "/dev/sr0");
  EXPECT_EQ(lines[6], "no sr1") << "a node beyond the run's drives must not be the real one";
  EXPECT_EQ(r.log.find("(not modelled)"), std::string::npos) << r.log;
}

TEST(SimulatedNode, TheMediumIsLetGoAtTheLastCloseEvenOfAProcessThatNeverClosed) {
  if (std::system("command -v sg_raw >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "sg_raw (sg3-utils, scripts/install-deps) sends the lock";
  testing_support::TempDir dir;
  const std::string medium = (dir.path() / "medium").string();
  // A shell keeps a descriptor of the drive while sg_raw locks it with PREVENT ALLOW MEDIUM
  // REMOVAL: the shell's open holds the lock, so the eject is refused. A subshell that ends
  // without closing its descriptor was the last open: the kernel lets the medium go, and the
  // eject after it succeeds (both by the CD-ROM eject ioctl, -r).
  const std::string lockedWhileOpen =
      "exec 3</dev/sr0; sg_raw /dev/sr0 1e 00 00 00 01 00 >/dev/null 2>&1 || exit 9; "
      "eject -r /dev/sr0 2>/dev/null; echo $?";
  auto r = Client(dir.path(), {"written:dvd-r:" + medium}, {"bash", "-c", lockedWhileOpen});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(Lines(r.out).at(0), "0") << "ejected while another open held the lock";
  const std::string lastOpenEnded =
      "(exec 3</dev/sr0; sg_raw /dev/sr0 1e 00 00 00 01 00 >/dev/null 2>&1) || exit 9; "
      "eject -r /dev/sr0; echo $?";
  r = Client(dir.path(), {"written:dvd-r:" + medium}, {"bash", "-c", lastOpenEnded});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out).at(0), "0") << r.err;
  EXPECT_NE(simdrive_test::EndState(r.log).find("tray=open"), std::string::npos) << r.log;
  // Locked by a process that ended without closing, seen at the end of the run.
  r = Client(dir.path(), {"written:dvd-r:" + medium},
             {"bash", "-c", "exec 3</dev/sr0; sg_raw /dev/sr0 1e 00 00 00 01 00 >/dev/null"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(simdrive_test::EndState(r.log).find("locked=no"), std::string::npos) << r.log;
}

}  // namespace
