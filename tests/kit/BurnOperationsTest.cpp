// SPDX-License-Identifier: GPL-3.0-or-later
// The burning operations on a DVD image drive: libburn's stdio pseudo-drive writes the UDF
// image into the image file by the same code that burns a disc.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "kit/Kit.h"
#include "kit/StarBurnBurn.h"
#include "kit/UdfFixtures.h"

namespace fs = std::filesystem;

namespace {

// Gathers what OnReport hears during a burn. A test declares it before its ImageDrive, because the
// drive is given its address as callback context and must be destroyed first.
struct Reports {
  std::vector<std::uint32_t> reasons;
  std::vector<std::pair<std::int64_t, std::int64_t>> progress;  // total, written of reason 12
};

// Reasons are stored in arrival order, which the milestone check relies on. The two data pointers
// are read as 64-bit counts for write progress alone; for other reasons they are left untouched.
void OnReport(std::uint32_t reason, void* context, void* data1, void* data2) {
  auto* reports = static_cast<Reports*>(context);
  reports->reasons.push_back(reason);
  if (reason == kit::kReasonBurnWriteProgress) {
    reports->progress.emplace_back(*static_cast<std::int64_t*>(data1),
                                   *static_cast<std::int64_t*>(data2));
  }
}

// A kit started with one DVD image drive on `iso`, and a drive object on it.
class ImageDrive {
 public:
  // Starting the kit comes first, since the drive's address is taken from the list it then offers.
  // The count check does not stop the run; with an empty list, at(0) throws instead of yielding a
  // bad address.
  ImageDrive(const fs::path& iso, Reports* reports) {
    kit::StartOptions options;
    options.sysfsRoot = "";
    options.dvdImages = {iso.string()};
    EXPECT_EQ(StarBurn_UpStartEx(options, nullptr, 0), 0u);
    const auto drives = kit::Drives();
    EXPECT_EQ(drives.size(), 1u);
    const kit::DriveAddress a = drives.at(0).address;
    EXPECT_EQ(StarBurn_CdvdBurnerGrabber_Create(&device, nullptr, 0, nullptr, nullptr, &OnReport,
                                                reports, a.port, a.bus, a.target, a.lun, 1),
              0u);
  }
  // Undoes the constructor in reverse: the device goes before the kit it was created under.
  ~ImageDrive() {
    StarBurn_CdvdBurnerGrabber_Destroy(&device);
    StarBurn_DownShut();
  }
  kit::Device* device = nullptr;
};

// A small file set's image: AUDIO_PP.IFO and one more file.
struct SmallImage {
  // Parents are created before their children, since each node is given its parent's address, and
  // both source files exist before a node names them. They hold 131072 and 3145728 bytes, so the
  // image is well under the 8 MiB of old data that the first test puts at its path.
  explicit SmallImage(const fs::path& dir) {
    StarBurn_UdfTree_CreateDirectoryNode(&root, 1, "", nullptr);
    StarBurn_UdfTree_CreateDirectoryNode(&videoTs, 2, "VIDEO_TS", &root);
    StarBurn_UdfTree_CreateDirectoryNode(&audioTs, 3, "AUDIO_TS", &root);
    kit::test::WriteFile(dir / "a", kit::test::PatternBytes(131072, 1));
    kit::test::WriteFile(dir / "b", kit::test::PatternBytes(3 << 20, 2));
    StarBurn_UdfTree_CreateFileNode(&files[0], 4, "AUDIO_PP.IFO", (dir / "a").c_str(), &audioTs);
    StarBurn_UdfTree_CreateFileNode(&files[1], 5, "ATS_01_1.AOB", (dir / "b").c_str(), &audioTs);
    EXPECT_EQ(
        StarBurn_UdfImage_Build(&root, &videoTs, &audioTs, &image, nullptr, 0, "MERIVOX_DVDA_1"),
        0);
  }
  // The count must match the length of files. The nodes and the image are released here, so a burn
  // has to finish while this object lives.
  ~SmallImage() {
    StarBurn_UdfTree_ReleaseFileNodes(files, 2);
    StarBurn_UdfImage_Release(&root, image);
  }
  kit::UdfTreeItem root, videoTs, audioTs, files[2];
  kit::UdfImage* image = nullptr;
};

TEST(ImageDriveBurn, ReportsABlankDvdPlusRwAndWritesTheImage) {
  kit::test::ScratchDir scratch;
  const fs::path iso = scratch.path() / "out.iso";
  // A larger file at the path: the written image must replace it, not be laid over it.
  kit::test::WriteFile(iso, std::vector<uint8_t>(8 << 20, 0xEE));
  Reports reports;
  ImageDrive drive(iso, &reports);
  SmallImage small(scratch.path());

  // Both start at the opposite of the expected value, so the checks below pass only if the call
  // really fills them in.
  std::uint8_t present = 0, open = 1;
  ASSERT_EQ(StarBurn_CdvdBurnerGrabber_GetMediaTrayStatus(drive.device, nullptr, 0, nullptr,
                                                          nullptr, &present, &open),
            0u);
  EXPECT_EQ(present, 1);
  EXPECT_EQ(open, 0);
  EXPECT_EQ(StarBurn_CdvdBurnerGrabber_Lock(drive.device, nullptr, 0, nullptr, nullptr, true), 0u);
  EXPECT_EQ(StarBurn_CdvdBurnerGrabber_SetBUP(drive.device, nullptr, 0, nullptr, nullptr, true),
            0u);
  kit::DiscInformation disc;
  ASSERT_EQ(StarBurn_CdvdBurnerGrabber_GetDiscInformation(drive.device, nullptr, 0, nullptr,
                                                          nullptr, &disc),
            0u);
  // The disc counts as blank and erasable even though the file behind it already holds 8 MiB of
  // 0xEE.
  EXPECT_TRUE(disc.erasable);
  EXPECT_EQ(disc.status, kit::DiscStatus::Blank);
  EXPECT_EQ(
      StarBurn_CdvdBurnerGrabber_GetInsertedDiscType(drive.device, nullptr, 0, nullptr, nullptr),
      kit::kDiscTypeDvdPlusRw);
  kit::TrackInformation track;
  ASSERT_EQ(StarBurn_CdvdBurnerGrabber_GetTrackInformation(drive.device, nullptr, 0, nullptr,
                                                           nullptr, 255, &track),
            0u);
  // Writing starts at address 0, which lets the finished file be compared with the image from its
  // first byte.
  EXPECT_EQ(track.nextWritableAddress, 0u);
  EXPECT_EQ(StarBurn_CdvdBurnerGrabber_SendOPC(drive.device, nullptr, 0, nullptr, nullptr), 0u);
  // Zeroed so that it prints as an empty string if the burn fails without filling it.
  char text[256] = {};
  ASSERT_EQ(
      StarBurn_CdvdBurnerGrabber_TrackAtOnceFromFile(drive.device, text, sizeof text, nullptr,
                                                     nullptr, small.image, 1, false, false, 1, 5),
      0u)
      << text;
  EXPECT_EQ(StarBurn_CdvdBurnerGrabber_CloseSession(drive.device, nullptr, 0, nullptr, nullptr),
            0u);
  // Releases the lock taken before the burn, ahead of the eject.
  EXPECT_EQ(StarBurn_CdvdBurnerGrabber_Lock(drive.device, nullptr, 0, nullptr, nullptr, false), 0u);
  EXPECT_EQ(StarBurn_CdvdBurnerGrabber_Eject(drive.device, nullptr, 0, nullptr, nullptr), 0u);

  // The file holds exactly the image.
  const fs::path expected = scratch.path() / "expected.iso";
  // The same image written straight to a file, without the drive, serves as the reference.
  // Leftover old data would already show in the size.
  ASSERT_TRUE(kit::test::WriteImage(*small.image, expected));
  EXPECT_EQ(fs::file_size(iso), small.image->Size_bytes());
  EXPECT_TRUE(kit::test::ReadFile(iso) == kit::test::ReadFile(expected));

  // Size known, cache filling, writing begins, progress, track closing, closed; no padding on a
  // DVD+RW.
  std::vector<std::uint32_t> milestones;
  // Progress and buffer reports can come any number of times, so they are dropped; what remains
  // must match exactly, in order.
  for (std::uint32_t r : reports.reasons) {
    if (r != kit::kReasonBurnWriteProgress && r != kit::kBufferStatusReport)
      milestones.push_back(r);
  }
  EXPECT_EQ(milestones, (std::vector<std::uint32_t>{5, 6, 7, 8, 9}));
  // Without this, the loop below would pass on an empty list.
  ASSERT_FALSE(reports.progress.empty());
  // Totals are counted in sectors, not bytes.
  for (const auto& [total, written] : reports.progress) {
    EXPECT_EQ(total, small.image->SectorCount());
    EXPECT_LE(written, total);
  }
}

// The cancel comes before the burn, so the burn must return the cancel error and closing the
// session must fail too.
TEST(ImageDriveBurn, ACancelledObjectWritesNothing) {
  kit::test::ScratchDir scratch;
  const fs::path iso = scratch.path() / "out.iso";
  Reports reports;
  ImageDrive drive(iso, &reports);
  SmallImage small(scratch.path());
  StarBurn_CdvdBurnerGrabber_Cancel(drive.device);
  EXPECT_EQ(StarBurn_CdvdBurnerGrabber_TrackAtOnceFromFile(
                drive.device, nullptr, 0, nullptr, nullptr, small.image, 1, false, false, 1, 5),
            kit::kErrorCancelled);
  EXPECT_NE(StarBurn_CdvdBurnerGrabber_CloseSession(drive.device, nullptr, 0, nullptr, nullptr),
            0u);
  // A missing file and an empty one both pass. The existence test comes first because file_size
  // throws on a missing path.
  EXPECT_FALSE(fs::exists(iso) && fs::file_size(iso) > 0);
}

TEST(DiscTypes, ProfilesMapToTheirCodes) {
  struct Case {
    std::uint16_t profile;
    std::uint32_t code;
  };
  // The codes follow no formula: 0x001A gives 9 but 0x001B gives 13. The last two rows expect 0,
  // the answer for a profile without a code.
  for (const Case& c :
       {Case{0x0008, 1}, Case{0x0009, 2}, Case{0x000A, 3}, Case{0x0010, 4}, Case{0x0011, 5},
        Case{0x0012, 6}, Case{0x0013, 7}, Case{0x0014, 8}, Case{0x001A, 9}, Case{0x001B, 13},
        Case{0x002B, 15}, Case{0x0000, 0}, Case{0x1234, 0}}) {
    // Prints a failing profile in hexadecimal, as the table writes it.
    EXPECT_EQ(kit::DiscTypeOfProfile(c.profile), c.code) << std::hex << c.profile;
  }
}

}  // namespace
