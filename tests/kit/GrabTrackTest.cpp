// SPDX-License-Identifier: GPL-3.0-or-later
// Extraction of audio tracks from a CD image drive into WAV files.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "base/WavHeader.h"
#include "kit/Device.h"
#include "kit/StarBurn.h"
#include "support/CdImageFixture.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BinBytes;
using testing_support::FixtureTrack;
using testing_support::MakeCdImage;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

// Given to the kit as the callback context when the device is created, and filled by OnProgress.
// Both vectors grow by one entry per report, so the same index in each belongs to the same report.
struct Progress {
  std::vector<std::pair<std::int64_t, std::int64_t>> reports;  // total, done
  std::vector<std::uint32_t> reasons;
  kit::Device* cancelAt = nullptr;  // cancels the grab at the first report
};

// Both data pointers are read as 64-bit counts, the total first and the sectors done second. The
// report is recorded before any cancel, so a cancelled grab still shows the report that triggered
// it.
void OnProgress(std::uint32_t reason, void* context, void* data1, void* data2) {
  auto* p = static_cast<Progress*>(context);
  p->reasons.push_back(reason);
  p->reports.emplace_back(*static_cast<std::int64_t*>(data1), *static_cast<std::int64_t*>(data2));
  if (p->cancelAt) StarBurn_CdvdBurnerGrabber_Cancel(p->cancelAt);
}

// A test calls Open once to start the kit on one sheet and create the device, then Grab as often
// as it likes. All grabs report into the same progress member.
class GrabTrackTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The device goes before the kit that made it. Both calls also run when a test stopped before
    // Open created anything, with device still null.
    StarBurn_CdvdBurnerGrabber_Destroy(&device);
    StarBurn_DownShut();
  }

  // A failed ASSERT in here returns from Open only; the calling test carries on.
  void Open(const std::string& cue) {
    kit::StartOptions options;
    options.cdImages = {cue};
    options.sysfsRoot = "";
    char text[256] = "";
    ASSERT_EQ(StarBurn_UpStartEx(options, text, sizeof text), kit::kOk) << text;
    std::uint8_t record[5] = {};
    // The second argument limits the search to one drive, which is enough because the options name
    // a single image. The callback copies the five-byte record, whose bytes 1 to 4 are the address
    // for Create.
    StarBurn_FindDevice(
        kit::kDeviceTypeCdDvd, true,
        [](std::uint32_t, void* ctx, void* data, void*) { std::memcpy(ctx, data, 5); }, record);
    // The callback and its context are bound here and not per grab. The kit keeps a pointer to
    // progress, which as a fixture member lives until TearDown has destroyed the device.
    ASSERT_EQ(
        StarBurn_CdvdBurnerGrabber_Create(&device, nullptr, 0, nullptr, nullptr, OnProgress,
                                          &progress, record[1], record[2], record[3], record[4], 1),
        kit::kOk);
    StarBurn_SetFastReadTOC(true);
  }

  // The interval is the least time between progress reports in seconds; 0 lets even a very short
  // grab report. The buffer starts empty, so text that comes back non-empty was written by the
  // kit.
  std::uint32_t Grab(std::uint8_t track, const fs::path& path, std::uint32_t interval = 1,
                     std::string* text = nullptr) {
    char buffer[512] = "";
    std::uint32_t system = 0;
    kit::CdbFailure cdb;
    const std::uint32_t rc =
        StarBurn_CdvdBurnerGrabber_GrabTrack(device, buffer, sizeof buffer, &system, &cdb, track,
                                             path.c_str(), 6, true, false, interval);
    if (text) *text = buffer;
    return rc;
  }

  // The WAV must be the canonical header and exactly the image's sectors first..last.
  void ExpectWavOf(const fs::path& wav, const std::string& cue, std::uint32_t first,
                   std::uint32_t sectors) {
    const auto bytes = ReadFileBytes(wav);
    // 44 header bytes and 2352 for each sector: 75 sectors make 176444 bytes. The assertion must
    // come first, since the comparisons below read from offset 44 on and rely on the length.
    ASSERT_EQ(bytes.size(), 44u + sectors * 2352u);
    const auto header = base::MakeWavHeader(sectors * 2352u);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
    const auto expected = BinBytes(cue, first, sectors);
    // std::equal runs over the expected bytes only, so a short or empty range would match without
    // comparing the whole track.
    ASSERT_EQ(expected.size(), sectors * 2352u);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + 44))
        << wav << " differs from the image's sectors";
  }

  TempDir dir;
  kit::Device* device = nullptr;
  Progress progress;
};

TEST_F(GrabTrackTest, EveryAudioTrackIsByteIdenticalToTheImageSectors) {
  // A data track first and last; a one-second track; tracks longer than one read chunk.
  const std::vector<FixtureTrack> tracks = {{false, 100}, {true, 75},  {true, 400},
                                            {true, 1},    {true, 151}, {false, 50}};
  const std::string cue = MakeCdImage(dir.path(), tracks);
  Open(cue);
  // The start sector of the current track within the image. For these lengths it takes the values
  // 0, 100, 175, 575, 576 and 727.
  std::uint32_t at = 0;
  // Track numbers start at 1, so the description of track n is at index n - 1.
  for (std::uint8_t n = 1; n <= tracks.size(); ++n) {
    SCOPED_TRACE(static_cast<int>(n));
    const fs::path wav = dir.path() / ("t" + std::to_string(n) + ".wav");
    if (tracks[n - 1].audio) {
      ASSERT_EQ(Grab(n, wav), kit::kOk);
      ExpectWavOf(wav, cue, at, tracks[n - 1].sectors);
    } else {
      EXPECT_EQ(Grab(n, wav), kit::kErrorNotAudio);
      EXPECT_FALSE(fs::exists(wav));
    }
    // Advanced for data tracks too: they are not extracted, but they take up sectors ahead of the
    // audio that follows.
    at += tracks[n - 1].sectors;
  }
}

// A BIN that ends before the sheet's last track starts is refused when the kit starts, naming
// the line: no track is listed that no rip can read. One that ends inside its last track gives
// that track what it holds.
TEST_F(GrabTrackTest, AShortBinIsRefusedWhereATrackStartsPastItsEndAndShortensTheLastTrack) {
  const std::string cue = MakeCdImage(dir.path(), {{true, 100}, {true, 200}, {true, 100}});
  // The tracks start at sectors 0, 100 and 300. Cut to 220 sectors, the file ends inside track 2,
  // and track 3 at sector 300, or 00:04:00, lies past the end.
  fs::resize_file(kit::CueDataFilePath(cue), (100 + 120) * 2352);
  kit::StartOptions options;
  options.cdImages = {cue};
  options.sysfsRoot = "";
  char text[512] = "";
  EXPECT_EQ(StarBurn_UpStartEx(options, text, sizeof text), kit::kErrorImage);
  EXPECT_NE(std::string(text).find("INDEX 01 00:04:00 points past the end of its data file " +
                                   kit::CueDataFilePath(cue) + ", which holds 220 sectors"),
            std::string::npos)
      << text;

  const std::string two = MakeCdImage(dir.path(), {{true, 100}, {true, 200}}, "two");
  // Here the cut at 220 falls inside the last track, which starts at sector 100. The sheet still
  // describes 200 sectors for it, but 120 can be read, and the WAV is expected to hold just those.
  fs::resize_file(kit::CueDataFilePath(two), (100 + 120) * 2352);
  // The start that failed above needs no shutdown in between; Open starts the kit straight after
  // it.
  Open(two);
  const fs::path wav = dir.path() / "short.wav";
  ASSERT_EQ(Grab(2, wav), kit::kOk);
  const auto bytes = ReadFileBytes(wav);
  ASSERT_EQ(bytes.size(), 44u + 120u * 2352u);
  const auto readable = BinBytes(two, 100, 120);
  EXPECT_TRUE(std::equal(readable.begin(), readable.end(), bytes.begin() + 44));
}

TEST_F(GrabTrackTest, ReportsProgressInSectorsOfTheTrack) {
  Open(MakeCdImage(dir.path(), {{true, 300}}));
  ASSERT_EQ(Grab(1, dir.path() / "a.wav", /*interval=*/0), kit::kOk);
  // Without a single report the loop below would check nothing and pass.
  ASSERT_FALSE(progress.reports.empty());
  std::int64_t last = 0;
  for (std::size_t i = 0; i < progress.reports.size(); ++i) {
    EXPECT_EQ(progress.reasons[i], kit::kReasonGrabProgress);
    EXPECT_EQ(progress.reports[i].first, 300);
    // Strictly greater, starting from 0: no report may come before a sector is done, and none may
    // repeat or go back.
    EXPECT_GT(progress.reports[i].second, last);
    last = progress.reports[i].second;
  }
  // The last report must reach the total, so a listener sees the track completed and not just the
  // chunk before the end.
  EXPECT_EQ(last, 300);

  // With a one-second interval a grab this short reports nothing.
  progress.reports.clear();
  ASSERT_EQ(Grab(1, dir.path() / "b.wav", 1), kit::kOk);
  EXPECT_TRUE(progress.reports.empty());
}

TEST_F(GrabTrackTest, CancelRemovesTheFileAndTheNextGrabClearsTheMark) {
  Open(MakeCdImage(dir.path(), {{true, 400}}));
  // Set only after Open, because device is null until then and a null value means no cancel.
  progress.cancelAt = device;
  const fs::path wav = dir.path() / "cancelled.wav";
  EXPECT_EQ(Grab(1, wav, 0), kit::kErrorCancelled);
  EXPECT_FALSE(fs::exists(wav));
  // A single report shows that no further chunk was reported once the callback had set the mark.
  EXPECT_EQ(progress.reports.size(), 1u);  // noticed after the chunk that reported

  // A mark set between grabs is cleared when the next grab starts.
  progress.cancelAt = nullptr;
  // No grab is running at this point. Had the mark lasted into the next grab, that one would end
  // with kErrorCancelled and leave no file.
  StarBurn_CdvdBurnerGrabber_Cancel(device);
  EXPECT_EQ(Grab(1, wav, 0), kit::kOk);
  EXPECT_TRUE(fs::exists(wav));
}

TEST_F(GrabTrackTest, FailuresLeaveNoFile) {
  Open(MakeCdImage(dir.path(), {{false, 20}, {true, 20}}));
  // The disc has tracks 1 and 2, so 0 and 3 are the nearest numbers outside the range on either
  // side. Track 1 exists but holds data, and the last case has a valid track and a directory that
  // does not exist.
  struct Case {
    std::uint8_t track;
    fs::path path;
    std::uint32_t error;
  } cases[] = {
      {0, dir.path() / "zero.wav", kit::kErrorInvalidArgument},
      {3, dir.path() / "three.wav", kit::kErrorInvalidArgument},
      {1, dir.path() / "data.wav", kit::kErrorNotAudio},
      {2, dir.path() / "no-such-dir" / "x.wav", kit::kErrorFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text;
    EXPECT_EQ(Grab(c.track, c.path, 1, &text), c.error);
    // Every one of these failures must also explain itself in the text buffer, not only by its
    // code.
    EXPECT_FALSE(text.empty());
    EXPECT_FALSE(fs::exists(c.path));
  }
  // An existing file is overwritten by a good grab.
  const fs::path wav = dir.path() / "again.wav";
  // Longer than the 47084 bytes the grab writes, so if the old content were not cut off, the file
  // size would give it away.
  std::ofstream(wav) << std::string(100000, 'x');
  ASSERT_EQ(Grab(2, wav), kit::kOk);
  EXPECT_EQ(fs::file_size(wav), 44u + 20u * 2352u);
  EXPECT_EQ(StarBurn_CdvdBurnerGrabber_GrabTrack(nullptr, nullptr, 0, nullptr, nullptr, 2,
                                                 wav.c_str(), 6, true, false, 1),
            kit::kErrorInvalidArgument);
}

}  // namespace
