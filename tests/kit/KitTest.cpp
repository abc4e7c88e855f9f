// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, enumeration, drive objects and the table of contents of CD image drives.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kit/Device.h"
#include "kit/StarBurn.h"
#include "support/CdImageFixture.h"

namespace {

using testing_support::FixtureTrack;
using testing_support::MakeCdImage;
using testing_support::TempDir;

// One reported drive, with its record copied so that it can be used after the search has returned.
struct Found {
  std::uint32_t reason;
  std::vector<std::uint8_t> record;
};

// The context must point to a vector of Found. Five bytes of the record are kept, of which Create
// and the name lookup use bytes 1 to 4 as the address.
void Collect(std::uint32_t reason, void* context, void* data1, void*) {
  auto* found = static_cast<std::vector<Found>*>(context);
  const auto* record = static_cast<const std::uint8_t*>(data1);
  found->push_back({reason, std::vector<std::uint8_t>(record, record + 5)});
}

class KitTest : public ::testing::Test {
 protected:
  // Runs after tests whose start failed as well; shutting down a kit that is not running does no
  // harm.
  void TearDown() override { StarBurn_DownShut(); }

  void Start(std::vector<std::string> cds, std::vector<std::string> dvds = {}) {
    kit::StartOptions options;
    options.cdImages = std::move(cds);
    options.dvdImages = std::move(dvds);
    options.sysfsRoot = "";
    char text[256] = "";
    ASSERT_EQ(StarBurn_UpStartEx(options, text, sizeof text), kit::kOk) << text;
  }

  // Returns null when creation fails, because EXPECT does not stop the test; callers therefore
  // assert on the result before using it. The caller also has to destroy the device.
  kit::Device* Create(const std::vector<std::uint8_t>& record) {
    kit::Device* device = nullptr;
    std::uint32_t system = 0;
    kit::CdbFailure cdb;
    EXPECT_EQ(
        StarBurn_CdvdBurnerGrabber_Create(&device, nullptr, 0, &system, &cdb, nullptr, nullptr,
                                          record[1], record[2], record[3], record[4], 1),
        kit::kOk);
    return device;
  }

  TempDir dir;
};

TEST_F(KitTest, ListsCdImagesThenDvdImagesWithDistinctAddressesAndNames) {
  const std::string a = MakeCdImage(dir.path(), {{true, 10}}, "a");
  const std::string b = MakeCdImage(dir.path(), {{true, 10}}, "b");
  // The test never writes this file. A DVD image drive is listed, opened and reported ready all
  // the same.
  const std::string iso = (dir.path() / "out.iso").string();
  Start({a, b}, {iso});

  std::vector<Found> found;
  EXPECT_EQ(StarBurn_FindDevice(kit::kDeviceTypeCdDvd, false, Collect, &found), 3u);
  ASSERT_EQ(found.size(), 3u);
  const char* expectedPaths[] = {a.c_str(), b.c_str(), iso.c_str()};
  // Padded with spaces to 16 characters, as the kit returns them. The comparison is exact, so a
  // trimmed name would fail.
  const char* expectedProducts[] = {"CD IMAGE        ", "CD IMAGE        ", "DVD IMAGE       "};
  for (std::size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(found[i].reason, kit::kReasonDeviceFound);
    const auto& r = found[i].record;
    char name[kit::kTextBufferSize];
    // Filled with a character other than zero, so the comparison below holds only if the kit ends
    // the name with a terminator itself.
    std::memset(name, 'x', sizeof name);
    ASSERT_EQ(StarBurn_GetDeviceNameByDeviceAddress(r[1], r[2], r[3], r[4], name), kit::kOk);
    EXPECT_STREQ(name, expectedPaths[i]);
    // Compares each record with all earlier ones, which over the whole loop covers every pair.
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(found[j].record, r);

    kit::Device* device = Create(r);
    ASSERT_NE(device, nullptr);
    char vendor[kit::kTextBufferSize] = {}, product[kit::kTextBufferSize] = {},
         revision[kit::kTextBufferSize] = {};
    std::uint32_t type = 0;
    EXPECT_EQ(StarBurn_CdvdBurnerGrabber_GetDeviceInformation(device, nullptr, 0, nullptr, nullptr,
                                                              vendor, product, revision, &type),
              kit::kOk);
    EXPECT_STREQ(vendor, "MERIVOX ");
    EXPECT_STREQ(product, expectedProducts[i]);
    EXPECT_EQ(type, 5u);
    EXPECT_EQ(StarBurn_CdvdBurnerGrabber_TestUnitReady(device, nullptr, 0, nullptr, nullptr),
              kit::kOk);
    EXPECT_EQ(
        StarBurn_CdvdBurnerGrabber_SetSpeeds(device, nullptr, 0, nullptr, nullptr, 0xFFFF, 0xFFFF),
        kit::kOk);
    StarBurn_CdvdBurnerGrabber_Destroy(&device);
    EXPECT_EQ(device, nullptr);
  }

  found.clear();
  // With the second argument true the search ends after the first hit, although three drives are
  // there.
  EXPECT_EQ(StarBurn_FindDevice(kit::kDeviceTypeCdDvd, true, Collect, &found), 1u);
  EXPECT_EQ(StarBurn_FindDevice(0, false, Collect, &found), 0u);  // disks: none reported
  // Still the one record from the search before, so the search for disks never called back.
  EXPECT_EQ(found.size(), 1u);

  char name[kit::kTextBufferSize];
  EXPECT_NE(StarBurn_GetDeviceNameByDeviceAddress(9, 9, 9, 9, name), kit::kOk);
  kit::Device* none = nullptr;
  EXPECT_NE(StarBurn_CdvdBurnerGrabber_Create(&none, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                              9, 9, 9, 9, 1),
            kit::kOk);
  EXPECT_EQ(none, nullptr);
}

TEST_F(KitTest, StartFailsNamingAnUnusableCueSheet) {
  const std::string good = MakeCdImage(dir.path(), {{true, 10}}, "good");
  const std::string missing = (dir.path() / "missing.cue").string();
  const std::string garbage = (dir.path() / "garbage.cue").string();
  std::ofstream(garbage) << "this is not a cue sheet\n";
  for (const std::string& bad : {missing, garbage}) {
    SCOPED_TRACE(bad);
    kit::StartOptions options;
    // The good sheet comes first, so the kit has already met a usable image when it reaches the
    // bad one.
    options.cdImages = {good, bad};
    options.sysfsRoot = "";
    char text[512] = "";
    EXPECT_EQ(StarBurn_UpStartEx(options, text, sizeof text), kit::kErrorImage);
    EXPECT_NE(std::string(text).find(bad), std::string::npos) << text;
    std::vector<Found> found;
    // A failed start leaves nothing behind: not even the drive for the good sheet is listed.
    EXPECT_EQ(StarBurn_FindDevice(kit::kDeviceTypeCdDvd, false, Collect, &found), 0u);
  }
}

TEST_F(KitTest, TableOfContentsListsDataAndAudioTracksInDiscOrder) {
  // 300 data sectors, twelve audio tracks of 75 to 185 sectors and 200 more data sectors make 14
  // tracks. The audio adds up to 1560 sectors, so the last track starts at sector 1860.
  std::vector<FixtureTrack> tracks = {{false, 300}};
  for (int i = 0; i < 12; ++i) tracks.push_back({true, 75u + 10u * i});
  tracks.push_back({false, 200});
  Start({MakeCdImage(dir.path(), tracks)});
  std::vector<Found> found;
  StarBurn_FindDevice(kit::kDeviceTypeCdDvd, false, Collect, &found);
  kit::Device* device = Create(found.at(0).record);
  ASSERT_NE(device, nullptr);

  // Both ways of reading must produce the same table, so every check runs once for each.
  for (bool fast : {true, false}) {
    SCOPED_TRACE(fast);
    StarBurn_SetFastReadTOC(fast);
    kit::TocInformation toc;
    ASSERT_EQ(
        StarBurn_CdvdBurnerGrabber_GetTOCInformation(device, nullptr, 0, nullptr, nullptr, &toc),
        kit::kOk);
    // Stops here on a wrong count, since the loop uses it to index both the table and the shorter
    // list of fixture tracks.
    ASSERT_EQ(toc.trackCount, 14u);
    EXPECT_EQ(toc.firstTrack, 1);
    EXPECT_EQ(toc.lastTrack, 14);
    std::uint32_t at = 0;
    for (std::uint32_t i = 0; i < toc.trackCount; ++i) {
      SCOPED_TRACE(i);
      const kit::TocTrack& t = toc.tracks[i];
      EXPECT_EQ(t.number, i + 1);
      EXPECT_EQ(t.audio, tracks[i].audio);
      EXPECT_EQ(t.blockSize, tracks[i].audio ? 2352u : 2048u);
      EXPECT_EQ(t.startSector, at);
      EXPECT_EQ(t.endSector, at + tracks[i].sectors - 1);  // the end sector is included
      // Times count from 150 sectors, or two seconds, before sector 0. Track 2 starts at sector
      // 300, so 450 gives 00:06.00; it ends at sector 374, so 524 gives 00:06.74. A minute has
      // 4500 sectors and a second 75.
      const std::uint32_t absStart = at + 150, absEnd = t.endSector + 150;
      EXPECT_EQ(t.startMinute, absStart / 4500);
      EXPECT_EQ(t.startSecond, absStart / 75 % 60);
      EXPECT_EQ(t.startFrame, absStart % 75);
      EXPECT_EQ(t.endMinute, absEnd / 4500);
      EXPECT_EQ(t.endSecond, absEnd / 75 % 60);
      EXPECT_EQ(t.endFrame, absEnd % 75);
      at += tracks[i].sectors;
    }
    // The data track first starts at sector 0, shown as 00:02.00.
    EXPECT_EQ(toc.tracks[0].startSecond, 2);
    EXPECT_EQ(toc.tracks[0].startFrame, 0);
  }
  // The setting takes no device and so is not tied to this one; it is put back to keep it from
  // reaching later tests in the same process.
  StarBurn_SetFastReadTOC(false);
  StarBurn_CdvdBurnerGrabber_Destroy(&device);
}

// The drive itself can be created; only the request for a table is refused, with its own error
// code and an explanation in the text buffer.
TEST_F(KitTest, DvdImageDriveHasNoTableOfContents) {
  Start({}, {(dir.path() / "out.iso").string()});
  std::vector<Found> found;
  StarBurn_FindDevice(kit::kDeviceTypeCdDvd, false, Collect, &found);
  kit::Device* device = Create(found.at(0).record);
  ASSERT_NE(device, nullptr);
  kit::TocInformation toc;
  char text[128] = "";
  EXPECT_EQ(StarBurn_CdvdBurnerGrabber_GetTOCInformation(device, text, sizeof text, nullptr,
                                                         nullptr, &toc),
            kit::kErrorNotSupported);
  EXPECT_STRNE(text, "");
  StarBurn_CdvdBurnerGrabber_Destroy(&device);
}

// Uses no fixture, so nothing starts the kit. The first shutdown makes sure of that whichever test
// ran before.
TEST(KitNotStarted, OperationsFailOrReportNothing) {
  StarBurn_DownShut();
  StarBurn_DownShut();  // twice is harmless
  // Collect would write through its context, so passing null works only because a kit that is not
  // started never calls it.
  EXPECT_EQ(StarBurn_FindDevice(kit::kDeviceTypeCdDvd, false, Collect, nullptr), 0u);
  kit::Device* device = nullptr;
  EXPECT_EQ(StarBurn_CdvdBurnerGrabber_Create(&device, nullptr, 0, nullptr, nullptr, nullptr,
                                              nullptr, 0, 0, 0, 0, 1),
            kit::kErrorNotStarted);
  EXPECT_EQ(device, nullptr);
  StarBurn_CdvdBurnerGrabber_Destroy(&device);  // null object: nothing happens
}

}  // namespace
