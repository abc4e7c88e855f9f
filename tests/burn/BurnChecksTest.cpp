// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "burn/BurnChecks.h"
#include "burn/BurnThread.h"
#include "kit/StarBurnBurn.h"

namespace {

// The fit of the planned image: a blank disc by its free sectors, one that is erased first by
// its whole capacity, an image drive by its file system's room; an image is padded to whole
// 32 KiB blocks, and a medium that cannot tell its size is not refused here.
TEST(BurnChecks, TheImageMustFitTheRoomTheMediumWillHave) {
  // The two entries differ in their path, which the advice quotes as the place that lacks room.
  devices::DeviceEntry drive;
  drive.drive = "/dev/sr0";
  devices::DeviceEntry image;
  image.drive = "/tmp/h/out.iso";
  struct Case {
    const char* name;
    // Counted in 2048-byte sectors before padding, so a block is 16 sectors: 2,295,100 rounds up
    // to 2,295,104 and just fits, while 2,295,090 rounds up to the same number and overshoots a
    // disc of 2,295,090.
    std::uint64_t image_sectors;
    // In the rows the second value says the disc is erased first, the third is its free sectors
    // and the fourth its capacity. The DVD-RW with 10 free sectors is therefore reported with room
    // for 4.7 GB, its capacity. Zero for both sizes means unknown, and even 4,000,000 sectors
    // pass.
    burn::MediumSpace medium;
    bool imageDrive;
    // Sizes are in decimal units: 300,000 sectors are 614.4 million bytes, shown as 614 MB. The
    // DVD9 hint appears for 4.9 GB, which a dual-layer disc could hold, but not for 9.0 GB.
    const char* advice;  // empty: it fits
  } cases[] = {
      {"fits a blank DVD+R",
       2'000'000,
       {kit::kDiscTypeDvdPlusR, false, 2'295'104, 2'295'104, false},
       false,
       ""},
      {"exactly, with its padding",
       2'295'100,
       {kit::kDiscTypeDvdPlusR, false, 2'295'104, 2'295'104, false},
       false,
       ""},
      {"padding pushes it over",
       2'295'090,
       {kit::kDiscTypeDvdPlusR, false, 2'295'090, 2'295'090, false},
       false,
       "The compilation needs 4.7 GB but the DVD+R in /dev/sr0 has room for 4.7 GB"},
      {"needs a DVD9",
       2'392'579,
       {kit::kDiscTypeDvdPlusR, false, 2'295'104, 2'295'104, false},
       false,
       "The compilation needs 4.9 GB but the DVD+R in /dev/sr0 has room for 4.7 GB: remove a group "
       "or use a "
       "DVD9 (dual-layer) disc."},
      {"too big for any disc",
       4'400'000,
       {kit::kDiscTypeDvdPlusRDualLayer, false, 4'173'824, 4'173'824, false},
       false,
       "9.0 GB but the DVD+R DL in /dev/sr0 has room for 8.5 GB: remove a group."},
      {"a written DVD-RW by its capacity",
       2'000'000,
       {kit::kDiscTypeDvdRwSequential, true, 0, 2'297'888, false},
       false,
       ""},
      {"a written DVD-RW too small",
       2'300'000,
       {kit::kDiscTypeDvdRwSequential, true, 10, 2'297'888, false},
       false,
       "the DVD-RW in /dev/sr0 has room for 4.7 GB"},
      {"a partly free disc",
       300'000,
       {kit::kDiscTypeDvdRam, false, 200'000, 2'295'104, false},
       false,
       "needs 614 MB but the DVD-RAM in /dev/sr0 has room for 410 MB"},
      {"a drive that cannot tell",
       4'000'000,
       {kit::kDiscTypeDvdPlusRw, false, 0, 0, false},
       false,
       ""},
      {"an image on a full file system",
       600'000,
       {kit::kDiscTypeDvdPlusRw, false, 500'000, 500'000, true},
       true,
       "The compilation needs 1.2 GB but the file system of /tmp/h/out.iso has room for 1.0 GB: "
       "free some space "
       "there or choose a DVD image drive elsewhere."},
      {"an image with room",
       600'000,
       {kit::kDiscTypeDvdPlusRw, false, 5'000'000, 5'000'000, true},
       true,
       ""},
  };
  for (const Case& c : cases) {
    const auto failed =
        burn::CheckImageFits(c.image_sectors, c.medium, c.imageDrive ? image : drive);
    // A fitting row ends here, because there is no failure to read text from; the streamed advice
    // is evaluated only when the expectation fails.
    if (std::string(c.advice).empty()) {
      EXPECT_FALSE(failed) << c.name << ": " << failed->advice;
      continue;
    }
    // Must be an assertion: the lines below dereference the result, so a missing failure has to
    // end the test first.
    ASSERT_TRUE(failed) << c.name;
    EXPECT_EQ(failed->text, burn::kErrorTooBig) << c.name;
    // A substring search, so a row may give just the part of the advice that matters to it.
    EXPECT_NE(failed->advice.find(c.advice), std::string::npos) << c.name << ": " << failed->advice;
  }
}

// Hours are not padded but minutes and seconds are, so 59 seconds give 0:00:59. A count of one
// takes the singular, and the image flag changes both the opening words and "on" to "written to".
TEST(BurnSummary, SaysWhatWasWrittenAndWhere) {
  struct Case {
    std::uint32_t groups, tracks;
    std::uint64_t seconds;
    const char* where;
    bool image;
    const char* line;
  } cases[] = {
      {3, 41, 2 * 3600 + 31 * 60 + 7, "/dev/sr0", false,
       "DVD-Audio disc written: 3 groups, 41 tracks, 2:31:07 on /dev/sr0"},
      {1, 1, 59, "/dev/sr1", false,
       "DVD-Audio disc written: 1 group, 1 track, 0:00:59 on /dev/sr1"},
      {2, 12, 3600, "/path/out.iso", true,
       "DVD-Audio disc image of 2 groups, 12 tracks, 1:00:00 written to /path/out.iso"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(burn::BurnSummary(c.groups, c.tracks, c.seconds, c.where, c.image), c.line);
}

}  // namespace
