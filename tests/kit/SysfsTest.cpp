// SPDX-License-Identifier: GPL-3.0-or-later
// Optical-drive discovery on a sysfs tree made by the test: the address from the SCSI device's
// directory name, the INQUIRY strings as the kernel keeps them, drives ordered by srN.

#include <gtest/gtest.h>

#include <filesystem>

#include "kit/Sysfs.h"
#include "support/CdImageFixture.h"
#include "support/SysfsFixture.h"

namespace {

namespace fs = std::filesystem;

using testing_support::AddFakeDrive;

TEST(Sysfs, FindsCdDvdDevicesWithAddressAndInquiryStrings) {
  testing_support::TempDir dir;
  const fs::path root = dir.path();
  // The drives are added out of order, sr10 first, while the result is expected in the order sr0,
  // sr1, sr10.
  AddFakeDrive(root, {"sr10", "3:0:0:0", "5", "LATE    ", "LAST DRIVE      ", "0001"});
  AddFakeDrive(root, {"sr1", "1:0:2:0", "5", "ABC     ", "DVD WRITER      ", "1.00"});
  AddFakeDrive(root, {"sr0", "0:1:0:3", "5", "XYZ     ", "                ", "2.0 ", true});
  AddFakeDrive(root, {"sr2", "2:0:0:0", "0", "DISK    ", "NOT OPTICAL     ", "1"});  // type 0
  // This one has the right device type, but its directory name is no SCSI address, so it cannot be
  // addressed and is left out.
  AddFakeDrive(root, {"sr3", "bogus", "5", "NOADDR  ", "NO ADDRESS      ", "1"});
  fs::create_directories(root / "class/block/sda");  // not an srN at all

  const auto drives = kit::FindOpticalDrives(root.string());
  // Three of the six entries remain: sr2, sr3 and sda are dropped without making the search fail.
  ASSERT_EQ(drives.size(), 3u);
  EXPECT_EQ(drives[0].path, "/dev/sr0");
  // The four numbers of the directory name 0:1:0:3 are kept in their order.
  EXPECT_EQ(drives[0].address, (kit::DriveAddress{0, 1, 0, 3}));
  EXPECT_EQ(drives[0].vendor, "XYZ     ");
  // Padding is not trimmed, so a blank product name stays 16 spaces instead of becoming empty.
  EXPECT_EQ(drives[0].product, std::string(16, ' '));
  EXPECT_EQ(drives[1].path, "/dev/sr1");
  EXPECT_EQ(drives[1].address, (kit::DriveAddress{1, 0, 2, 0}));
  EXPECT_EQ(drives[1].vendor, "ABC     ");
  EXPECT_EQ(drives[1].product, "DVD WRITER      ");
  EXPECT_EQ(drives[1].revision, "1.00");
  EXPECT_EQ(drives[2].path, "/dev/sr10");
  for (const auto& d : drives) EXPECT_EQ(d.kind, kit::DriveKind::Optical);

  // A root that does not exist means no drives, not an error.
  EXPECT_TRUE(kit::FindOpticalDrives((root / "nowhere").string()).empty());
}

// An address is exactly four decimal fields separated by colons. 255 is still accepted in the
// first field and 256 is not; an empty field, a letter, or three or five fields are refused too.
TEST(Sysfs, ParsesScsiAddresses) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"0:0:0:0", true},    {"255:1:2:3", true}, {"256:0:0:0", false}, {"1:2:3", false},
               {"1:2:3:4:5", false}, {"a:0:0:0", false},  {"1::0:0", false},    {"", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(kit::ParseScsiAddress(c.text).has_value(), c.ok) << c.text;
  }
  EXPECT_EQ(*kit::ParseScsiAddress("255:1:2:3"), (kit::DriveAddress{255, 1, 2, 3}));
}

}  // namespace
