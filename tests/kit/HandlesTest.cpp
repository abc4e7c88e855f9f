// SPDX-License-Identifier: GPL-3.0-or-later
// The C++ owners over the kit's paired calls: a drive handle, Call's status, the medium lock
// that gives the lock back exactly once, and the image handle that closes its files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "burn/ScriptedKit.h"
#include "kit/DriveHandle.h"
#include "kit/ImageHandle.h"
#include "kit/MediumLock.h"
#include "kit/StarBurnBurn.h"
#include "kit/UdfFixtures.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using burn::test::ScriptedKit;

// Counts the entries of /proc/self/fd. The listing holds a descriptor of its own while it runs,
// and that one is counted each time, so results should be compared with each other and not taken
// as absolute numbers.
std::size_t OpenDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(DriveHandle, OpensTheDriveAndCallReportsWhatFailed) {
  ScriptedKit kit;
  kit::DriveHandle drive;
  ASSERT_TRUE(kit::OpenDrive(kit.drive.address, &drive));
  ASSERT_NE(drive, nullptr);
  EXPECT_TRUE(kit::Call(StarBurn_CdvdBurnerGrabber_TestUnitReady, drive.get()));

  // From here on the scripted drive fails this command. The handle stays the same, so the two
  // calls differ only in the script.
  kit.script.failing.insert("tur");
  // Call supplies the text buffer and turns the kit's code and message into one Status, which
  // counts as true on success.
  const kit::Status failed = kit::Call(StarBurn_CdvdBurnerGrabber_TestUnitReady, drive.get());
  EXPECT_EQ(failed.error, kit::kErrorCommand);
  EXPECT_EQ(failed.text, "tur failed");
}

TEST(DriveHandle, AFailedOpenLeavesTheHandleEmptyAndSaysWhy) {
  struct Case {
    const char* what;
    bool failCreate;
    kit::DriveAddress address;  // {} stands for the scripted drive's
    std::uint32_t error;
    const char* text;
  };
  const Case cases[] = {
      {"the drive cannot be opened", true, {}, kit::kErrorCommand, "create failed"},
      {"no drive at the address",
       false,
       {9, 9, 9, 9},
       kit::kErrorNoDevice,
       "no drive at that address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new scripted kit for each case, so that failures set for one case do not reach the next.
    ScriptedKit kit;
    kit::DriveHandle drive;
    ASSERT_TRUE(kit::OpenDrive(kit.drive.address, &drive));  // a handle that held a drive
    // Set only after the first open, which has to succeed: the handle must hold a drive for the
    // null check below to show that a failed open empties it.
    if (c.failCreate) kit.script.failing.insert("create");
    // The scripted drive's address is known only once the kit exists inside the loop, so the table
    // leaves it as {} and it is filled in here.
    const kit::DriveAddress address =
        c.address == kit::DriveAddress{} ? kit.drive.address : c.address;
    const kit::Status s = kit::OpenDrive(address, &drive);
    EXPECT_EQ(s.error, c.error);
    EXPECT_EQ(s.text, c.text);
    EXPECT_EQ(drive, nullptr);
  }
}

TEST(MediumLock, GivesTheLockBackExactlyOnceOnEveryWayOut) {
  struct Case {
    const char* what;
    // Each lambda makes and destroys its locks inside the call, so by the time run returns, every
    // destructor has done its work and the call list is complete.
    void (*run)(kit::Device* device);
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"destroyed", [](kit::Device* d) { kit::MediumLock lock(d); }, {"lock", "unlock"}},
      {"unlocked, then destroyed",
       [](kit::Device* d) {
         kit::MediumLock lock(d);
         lock.Unlock();
         EXPECT_FALSE(lock.held());
       },
       {"lock", "unlock"}},
      {"moved into another",
       [](kit::Device* d) {
         // The outer lock starts out holding nothing. The inner one ends first, and since the move
         // emptied it, its destructor must not unlock; otherwise the list would show two unlocks
         // for one lock.
         kit::MediumLock outer;
         {
           kit::MediumLock inner(d);
           outer = std::move(inner);
         }
         EXPECT_TRUE(outer.held());
       },
       {"lock", "unlock"}},
      {"assigned over while held",
       [](kit::Device* d) {
         kit::MediumLock lock(d);
         // The temporary takes its lock before the assignment gives back the old one, hence lock,
         // lock, unlock, unlock. The emptied temporary adds no call of its own.
         lock = kit::MediumLock(d);
       },
       {"lock", "lock", "unlock", "unlock"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedKit kit;
    kit::DriveHandle drive;
    ASSERT_TRUE(kit::OpenDrive(kit.drive.address, &drive));
    c.run(drive.get());
    EXPECT_EQ(kit.script.calls, c.calls);
    EXPECT_FALSE(kit.script.locked);
  }
}

TEST(ImageHandle, NumbersFilesInOrderRefusesWhatItCannotOpenAndClosesThemAtTheEnd) {
  testing_support::TempDir dir;
  kit::test::WriteFile(dir.path() / "a", kit::test::PatternBytes(4096, 1));
  kit::test::WriteFile(dir.path() / "b", kit::test::PatternBytes(8192, 2));
  // The baseline is taken after both files have been written and closed, so later differences come
  // from the tree alone.
  const std::size_t before = OpenDescriptors();
  {
    kit::ImageHandle tree;
    EXPECT_TRUE(tree.AddFile("AUDIO_PP.IFO", (dir.path() / "a").string()));
    const kit::Status missing = tree.AddFile("AUDIO_TS.IFO", (dir.path() / "none").string());
    EXPECT_EQ(missing.error, kit::kErrorFile);
    EXPECT_EQ(missing.text, "cannot open " + (dir.path() / "none").string());
    // The file behind this entry can be opened, so it is the name that gets it refused.
    EXPECT_FALSE(tree.AddFile("BAD NAME", (dir.path() / "b").string()));
    EXPECT_TRUE(tree.AddFile("ATS_01_1.AOB", (dir.path() / "b").string()));
    ASSERT_EQ(tree.fileCount(), 2u);
    // Identifiers start at 4 and follow the order of the accepted files. The two refused ones in
    // between use up no number, so the second accepted file gets 5.
    EXPECT_EQ(tree.files()[0]->identifier, 4u);
    EXPECT_EQ(tree.files()[1]->identifier, 5u);
    // One open descriptor per accepted file, and none left over from the refused ones.
    EXPECT_EQ(OpenDescriptors(), before + 2);

    ASSERT_TRUE(tree.Build("MERIVOX_DVDA_1"));
    ASSERT_NE(tree.image(), nullptr);
    EXPECT_FALSE(tree.Build("MERIVOX_DVDA_1"));  // one image per tree
  }
  // The tree has gone out of scope, and its destructor has closed the files even though an image
  // was built from them.
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
