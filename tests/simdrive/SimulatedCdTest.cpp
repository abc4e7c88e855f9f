// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli drives, toc and rip on simulated CD drives: the real discovery, libcdio's Linux
// driver and libcdio-paranoia talk to the drive as to a real one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "simdrive/CueTracks.h"
#include "simdrive/SimRun.h"
#include "support/CdImageFixture.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using simdrive_test::Lines;
using simdrive_test::RippedFiles;
using simdrive_test::Simulated;
using testing_support::BinBytes;
using testing_support::FixtureTrack;
using testing_support::MakeCdImage;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

// Checks what merivox-cli prints, returns and rips against CD images whose sectors the tests know.
// A test writes an image into its own folder, names it in a drive specification and starts the
// program through Simulated, which gives back the exit status, output and command log of that one
// run. The printed paths lead to the WAV files, whose data after the header is compared sector by
// sector with the same range of the image. Commands in one test share the image but not the
// drive's state, because each run sets up its drives anew.
constexpr std::size_t kWavHeader_bytes = 44;

// A file shorter than the header gives an empty result, which then shows up as a length difference
// against the image instead of reading past the end.
std::vector<std::uint8_t> WavData(const std::string& path) {
  auto bytes = ReadFileBytes(path);
  if (bytes.size() < kWavHeader_bytes) return {};
  return std::vector<std::uint8_t>(bytes.begin() + kWavHeader_bytes, bytes.end());
}

// The sectors (counted from 0) in which two runs of CD-DA bytes differ, and a last entry for a
// difference in length.
std::vector<std::size_t> DifferingSectors(const std::vector<std::uint8_t>& a,
                                          const std::vector<std::uint8_t>& b) {
  std::vector<std::size_t> sectors;
  // Only the length both runs share is compared; the inner minimum shortens the last step, so
  // memcmp stays in bounds when that length is no multiple of 2352.
  for (std::size_t at = 0; at < std::min(a.size(), b.size()); at += 2352) {
    const std::size_t n = std::min<std::size_t>(2352, std::min(a.size(), b.size()) - at);
    if (std::memcmp(a.data() + at, b.data() + at, n) != 0) sectors.push_back(at / 2352);
  }
  // The entry is the longer run's length in whole sectors: 74 sectors against 75 equal ones gives
  // {75}. Without it a truncated rip would pass as equal, so an empty result means the same bytes
  // and the same length.
  if (a.size() != b.size()) sectors.push_back(std::max(a.size(), b.size()) / 2352);
  return sectors;
}

class SimulatedCdTest : public ::testing::Test {
 protected:
  TempDir dir;
};

TEST_F(SimulatedCdTest, DrivesAreListedInTheirOrderWithTheirInquiryStrings) {
  const std::string cue = MakeCdImage(dir.path(), {{true, 75}});
  // The position of a specification decides its number: the audio CD is sr0, the blank DVD sr1 and
  // the drive without a disc sr2, which must be listed too.
  auto r = Simulated(dir.path(),
                     {"audio-cd:" + cue, "blank:dvd-r:" + (dir.path() / "dvd").string(), "empty"},
                     "merivox-cli", {"drives"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u) << r.out;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i],
              std::to_string(i) + "\t/dev/sr" + std::to_string(i) + "  MERIVOX SIMULATED DRIVE")
        << r.out;
  }
}

TEST_F(SimulatedCdTest, RippedTracksEqualTheDiscSectorsThroughParanoia) {
  const std::vector<FixtureTrack> tracks = {{true, 75}, {true, 113}, {true, 40}};
  const std::string cue = MakeCdImage(dir.path(), tracks);
  auto toc = Simulated(dir.path(), {"audio-cd:" + cue}, "merivox-cli", {"toc", "--drive", "0"});
  ASSERT_EQ(toc.status, 0) << toc.err;
  const auto rows = Lines(toc.out);
  ASSERT_EQ(rows.size(), 5u) << toc.out;
  // Times are minutes:seconds:frames, 75 frames a second, and start at 00:02:00 for sector 0. The
  // end is the track's last sector: track 2 covers 75..187, and 187 + 150 = 337 frames is
  // 00:04:37. The 20 characters compared end with the tab after it.
  EXPECT_EQ(rows[1].substr(0, 20), "1\t00:02:00\t00:02:74\t");
  EXPECT_EQ(rows[2].substr(0, 20), "2\t00:03:00\t00:04:37\t");

  auto rip = Simulated(dir.path(), {"audio-cd:" + cue}, "merivox-cli",
                       {"rip", "--drive", "0", "--output", (dir.path() / "wav").string()});
  ASSERT_EQ(rip.status, 0) << rip.err;
  const auto files = RippedFiles(rip.out);
  ASSERT_EQ(files.size(), tracks.size()) << rip.out;
  // First sector of the current track in the image: 0, 75, then 188. It must advance after the
  // comparison, in the order the files were printed.
  std::uint32_t at = 0;
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(DifferingSectors(WavData(files[t]), BinBytes(cue, at, tracks[t].sectors)),
              std::vector<std::size_t>{});
    at += tracks[t].sectors;
  }
  // The audio came from READ CD through the Linux driver, not from the image.
  EXPECT_NE(rip.log.find("CDROM_SEND_PACKET be "), std::string::npos);
}

TEST_F(SimulatedCdTest, CdExtraLastAudioTrackEndsBeforeTheDataSession) {
  const std::vector<FixtureTrack> tracks = {{true, 75}, {true, 90}, {false, 60}};
  const std::string cue = MakeCdImage(dir.path(), tracks);
  auto toc =
      Simulated(dir.path(), {"audio-cd-extra:" + cue}, "merivox-cli", {"toc", "--drive", "0"});
  ASSERT_EQ(toc.status, 0) << toc.err;
  const auto rows = Lines(toc.out);
  // As many rows as a disc with just two audio tracks gives, so the data track adds none.
  ASSERT_EQ(rows.size(), 4u) << toc.out;
  // Track 2 covers sectors 75..164: 00:03:00 to 00:04:14, not on into the lead-out and
  // lead-in of the second session.
  EXPECT_EQ(rows[2].substr(0, 20), "2\t00:03:00\t00:04:14\t") << toc.out;

  auto rip = Simulated(
      dir.path(), {"audio-cd-extra:" + cue}, "merivox-cli",
      {"rip", "--drive", "0", "--tracks", "2", "--output", (dir.path() / "wav").string()});
  ASSERT_EQ(rip.status, 0) << rip.err;
  const auto files = RippedFiles(rip.out);
  ASSERT_EQ(files.size(), 1u);
  // With only track 2 asked for, files[0] is that track: 90 sectors from sector 75 on.
  EXPECT_EQ(DifferingSectors(WavData(files[0]), BinBytes(cue, 75, 90)), std::vector<std::size_t>{});
}

TEST_F(SimulatedCdTest, UnreadableSectorsBecomeSilenceAndTheRipGoesOn) {
  const std::vector<FixtureTrack> tracks = {{true, 75}, {true, 150}, {true, 75}};
  const std::string cue = MakeCdImage(dir.path(), tracks);
  // Sectors 100..104 of the disc (25..29 of track 2) cannot be read, however often asked.
  auto rip = Simulated(dir.path(), {"audio-cd:" + cue + ",fault=read-error@100-104"}, "merivox-cli",
                       {"rip", "--drive", "0", "--output", (dir.path() / "wav").string()});
  ASSERT_EQ(rip.status, 3) << rip.err;  // ripped, with silence in it
  const auto files = RippedFiles(rip.out);
  ASSERT_EQ(files.size(), 3u) << rip.out;
  // The drive reported an unrecovered read error (SCSI sense key 3, code 11), so the silence
  // checked below stands for sectors that really failed.
  EXPECT_NE(rip.log.find("CHECK 3/11/00"), std::string::npos);
  auto track2 = WavData(files[1]);
  // Disc sectors 100..104 less the track's start at 75. That they differ at all shows the image is
  // not silent there, so the zeros below can't be the original audio.
  EXPECT_EQ(DifferingSectors(track2, BinBytes(cue, 75, 150)),
            (std::vector<std::size_t>{25, 26, 27, 28, 29}));
  // Must stop the test on a wrong size, since the iterators below reach up to sector 30.
  ASSERT_EQ(track2.size(), 150u * 2352);
  EXPECT_TRUE(std::all_of(track2.begin() + 25 * 2352, track2.begin() + 30 * 2352,
                          [](std::uint8_t b) { return b == 0; }));
  // The neighbouring tracks stay exact; track 3 starts at 75 + 150 = 225.
  EXPECT_EQ(DifferingSectors(WavData(files[0]), BinBytes(cue, 0, 75)), std::vector<std::size_t>{});
  EXPECT_EQ(DifferingSectors(WavData(files[2]), BinBytes(cue, 225, 75)),
            std::vector<std::size_t>{});
}

TEST_F(SimulatedCdTest, DriveFaultsAtStartAreRiddenOut) {
  const std::string cue = MakeCdImage(dir.path(), {{true, 75}, {true, 75}});
  for (const std::string fault : {",fault=unit-attention", ",fault=slow=2"}) {
    SCOPED_TRACE(fault);
    auto toc =
        Simulated(dir.path(), {"audio-cd:" + cue + fault}, "merivox-cli", {"toc", "--drive", "0"});
    // Expectations instead of assertions let the second fault run even if the first one fails.
    EXPECT_EQ(toc.status, 0) << toc.err;
    EXPECT_EQ(Lines(toc.out).size(), 4u) << toc.out;
  }
}

// A disc that takes two seconds to become ready: toc and rip wait for it as a burn does, saying
// so with the burn's line, and then read it.
TEST_F(SimulatedCdTest, TocAndRipWaitForADriveThatIsBecomingReady) {
  const std::string cue = MakeCdImage(dir.path(), {{true, 75}, {true, 75}});
  // The delay is in milliseconds and applies to both runs below, as each starts with a fresh
  // drive.
  const std::string slow = "audio-cd:" + cue + ",fault=not-ready-for=2000";
  const auto toc = Simulated(dir.path(), {slow}, "merivox-cli", {"toc", "--drive", "0"});
  EXPECT_EQ(toc.status, 0) << toc.err;
  EXPECT_EQ(Lines(toc.out).size(), 4u) << toc.out;
  // The waiting line goes to the error stream, so the table on standard output keeps its four
  // lines.
  EXPECT_NE(toc.err.find("  Wait media present and door/tray closed... \n"), std::string::npos)
      << toc.err;
  const auto rip = Simulated(dir.path(), {slow}, "merivox-cli",
                             {"rip", "--drive", "0", "--output", (dir.path() / "wav").string()});
  EXPECT_EQ(rip.status, 0) << rip.err;
  EXPECT_EQ(RippedFiles(rip.out).size(), 2u) << rip.out;
  EXPECT_NE(rip.err.find("Wait media present and door/tray closed..."), std::string::npos)
      << rip.err;
}

TEST_F(SimulatedCdTest, NoDiscOrOpenTrayHasNoTableOfContents) {
  for (const std::string drive : {"empty", "open"}) {
    SCOPED_TRACE(drive);
    auto toc = Simulated(dir.path(), {drive}, "merivox-cli", {"toc", "--drive", "0"});
    // Status 1 is plain failure, unlike the 3 of a rip that finished with silence in it.
    EXPECT_EQ(toc.status, 1);
    EXPECT_NE(toc.err.find("cannot read the table of contents of /dev/sr0"), std::string::npos)
        << toc.err;
  }
}

}  // namespace
