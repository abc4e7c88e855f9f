// SPDX-License-Identifier: GPL-3.0-or-later
// Drive discovery from a sysfs tree made by the test, with scripted backends standing in for
// the drives that the tree names (their device nodes do not exist here).

#include <gtest/gtest.h>

#include <stdexcept>

#include "devices/DeviceList.h"
#include "kit/Kit.h"
#include "support/CdImageFixture.h"
#include "support/ScriptedMessageBoxes.h"
#include "support/SysfsFixture.h"

namespace {

using testing_support::AddFakeDrive;
using testing_support::TempDir;

// A drive that answers everything; reading is not what these tests look at.
class IdleBackend final : public kit::DriveBackend {
 public:
  kit::Status TestUnitReady() override { return kit::Status::Ok(); }
  kit::Status SetSpeeds(std::uint32_t, std::uint32_t) override { return kit::Status::Ok(); }
  // Fails without touching the output pointer, so a caller may use the table of contents only
  // after checking the status.
  kit::Status ReadToc(bool, kit::TocInformation*) override {
    return kit::Status::Fail(kit::kErrorNoToc, "idle");
  }
  kit::Status OpenAudioReader(std::uint32_t, std::uint32_t, const kit::AudioReadOptions&,
                              std::unique_ptr<kit::AudioReader>*) override {
    return kit::Status::Fail(kit::kErrorNoToc, "idle");
  }
};

// DiscoverDrives reads the fake sysfs tree below dir, and the factory installed here decides for
// each drive found whether it opens. Optical drives get an IdleBackend because their device nodes
// do not exist; image drives go to the default backend.
class DeviceListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda captures the fixture and reads unopenable when a drive is opened, so a test can
    // still set that path after SetUp. It must not be called once the fixture is gone, which is
    // why TearDown replaces it.
    kit::SetBackendFactory(
        [this](const kit::DriveDescriptor& d, std::unique_ptr<kit::DriveBackend>* backend) {
          if (d.kind == kit::DriveKind::Optical) {
            if (d.path == unopenable) return kit::Status::Fail(kit::kErrorNoDevice, "busy");
            *backend = std::make_unique<IdleBackend>();
            return kit::Status::Ok();
          }
          return kit::CreateDefaultBackend(d, backend);
        });
  }
  void TearDown() override {
    // The kit is shut down while the factory and the fixture behind it still exist; only then is
    // the factory reset.
    devices::ShutDownKit();
    kit::SetBackendFactory(nullptr);
  }

  // Points discovery at the test's own tree instead of the machine's real sysfs. Tests that need
  // image drives add them to the returned options.
  kit::StartOptions Options() {
    kit::StartOptions options;
    options.sysfsRoot = dir.path().string();
    return options;
  }

  TempDir dir;
  // Device path that the factory reports as busy. It has to be set before DiscoverDrives runs.
  std::string unopenable;
  ScriptedMessageBoxes boxes;
};

TEST_F(DeviceListTest, ListsDrivesInKitOrderWithTrimmedNames) {
  // Vendor and product are padded with blanks to 8 and 16 characters, the fixed widths of SCSI
  // inquiry data, so that trimming has something to remove.
  AddFakeDrive(dir.path(), {"sr0", "1:0:2:0", "5", "ABC     ", "DVD WRITER      ", "1.00"});
  AddFakeDrive(dir.path(), {"sr1", "2:1:0:3", "5", "XYZ     ", "                ", "2.0 "});
  devices::DeviceList list;
  ASSERT_EQ(devices::DiscoverDrives(Options(), &list), devices::Discovery::Ok);
  EXPECT_TRUE(boxes.Shown().empty());
  ASSERT_EQ(list.size(), 2u);

  EXPECT_EQ(list[0].drive, "/dev/sr0");
  // Both parts lose their padding and are joined by one blank: "ABC     " and "DVD WRITER      "
  // give "ABC DVD WRITER".
  EXPECT_EQ(list[0].name, "ABC DVD WRITER");
  EXPECT_EQ(list[0].SelectorText(), "/dev/sr0  ABC DVD WRITER");
  // The address text "1:0:2:0" is split in the order port, bus, target, lun.
  EXPECT_EQ((std::array{list[0].port, list[0].bus, list[0].target, list[0].lun}),
            (std::array<std::uint8_t, 4>{1, 0, 2, 0}));
  // A product of blanks only leaves the vendor and the one separating blank.
  EXPECT_EQ(list[1].name, "XYZ ");
  EXPECT_EQ((std::array{list[1].port, list[1].bus, list[1].target, list[1].lun}),
            (std::array<std::uint8_t, 4>{2, 1, 0, 3}));
  EXPECT_EQ(devices::SelectorTexts(list),
            (std::vector<std::string>{"/dev/sr0  ABC DVD WRITER", "/dev/sr1  XYZ "}));
}

TEST_F(DeviceListTest, ImageDrivesFollowTheOpticalOnesAndUnopenableDrivesAreLeftOut) {
  AddFakeDrive(dir.path(), {"sr0", "0:0:0:0", "5", "GONE    ", "DRIVE           ", "1"});
  AddFakeDrive(dir.path(), {"sr1", "0:0:1:0", "5", "ABC     ", "DVD WRITER      ", "1"});
  // The first drive of the tree refuses to open, so sr1 moves up to index 0 and no gap or
  // placeholder stays in the list.
  unopenable = "/dev/sr0";
  auto options = Options();
  options.cdImages = {testing_support::MakeCdImage(dir.path(), {{true, 10}})};
  // Only the path is given and the test creates no such file; the DVD image drive is listed all
  // the same.
  options.dvdImages = {(dir.path() / "out.iso").string()};
  devices::DeviceList list;
  ASSERT_EQ(devices::DiscoverDrives(options, &list), devices::Discovery::Ok);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].drive, "/dev/sr1");
  EXPECT_EQ(list[1].drive, options.cdImages[0]);
  EXPECT_EQ(list[1].name, "MERIVOX CD IMAGE");
  EXPECT_EQ(list[2].drive, options.dvdImages[0]);
  EXPECT_EQ(list[2].name, "MERIVOX DVD IMAGE");
}

TEST_F(DeviceListTest, FailuresShowTheirBoxWithCaptionError) {
  devices::DeviceList list;
  // Neither a fake drive nor an image is configured, so the kit starts but finds nothing.
  EXPECT_EQ(devices::DiscoverDrives(Options(), &list), devices::Discovery::NoDevices);
  auto badCue = Options();
  badCue.cdImages = {(dir.path() / "missing.cue").string()};
  // The tree is still empty, yet the result is KitStartFailed: a missing cue sheet stops the start
  // before an empty list could be reported.
  EXPECT_EQ(devices::DiscoverDrives(badCue, &list), devices::Discovery::KitStartFailed);
  EXPECT_TRUE(list.empty());

  const auto shown = boxes.Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, std::string("Not find devices\n") + devices::kNoDevicesAdvice);
  // rfind with position 0 can match only at the start, so a result of 0 means the text begins with
  // this line.
  EXPECT_EQ(shown[1].text.rfind("StarBurn initialization error\n", 0), 0u) << shown[1].text;
  EXPECT_NE(shown[1].text.find("missing.cue"), std::string::npos);
  for (const auto& box : shown) {
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.icon, platform::Icon::Error);
    EXPECT_EQ(box.buttons, platform::Buttons::Ok);
  }
}

TEST_F(DeviceListTest, OnlyTheDeviceFoundReasonAppends) {
  AddFakeDrive(dir.path(), {"sr0", "0:0:0:0", "5", "ABC     ", "DVD WRITER      ", "1"});
  devices::DeviceList list;
  ASSERT_EQ(devices::DiscoverDrives(Options(), &list), devices::Discovery::Ok);
  // The last four bytes match the 0:0:0:0 address of sr0.
  std::uint8_t record[5] = {0, 0, 0, 0, 0};
  devices::OnDeviceFound(kit::kReasonGrabProgress, &list, record, nullptr);
  EXPECT_EQ(list.size(), 1u);
  devices::OnDeviceFound(kit::kReasonDeviceFound, &list, record, nullptr);
  // The same drive is appended a second time: the callback does not look for duplicates.
  EXPECT_EQ(list.size(), 2u);
  std::uint8_t nowhere[5] = {0, 7, 7, 7, 7};
  // No drive in the tree has the address 7:7:7:7, so even the right reason adds nothing.
  devices::OnDeviceFound(kit::kReasonDeviceFound, &list, nowhere, nullptr);
  EXPECT_EQ(list.size(), 2u);
}

TEST(GetSelectedDrive, CopiesTheEntryOrRefusesAnIndexOutsideTheList) {
  devices::DeviceList list(2);
  list[1].name = "SECOND";
  EXPECT_EQ(devices::GetSelectedDrive(list, 1).name, "SECOND");
  // With two entries, index 2 is the first one past the end; -1 checks that a negative index is
  // refused and not converted to a large unsigned one.
  for (int index : {-1, 2, 100}) {
    EXPECT_THROW(devices::GetSelectedDrive(list, index), std::invalid_argument) << index;
  }
  EXPECT_THROW(devices::GetSelectedDrive({}, 0), std::invalid_argument);
}

}  // namespace
