// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli demo-cd, drives and rip, run as the user runs them, on images made by the
// commands themselves or by the test.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/JsonAsText.h"
#include "kit/StarBurn.h"
#include "support/CdImageFixture.h"
#include "support/CliRun.h"

namespace {

namespace fs = std::filesystem;
using testing_support::BinBytes;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

using Result = testing_support::CliResult;

// Runs the drive commands on CD images kept in a temporary folder and compares their text, exit
// status and WAV files with what the image is known to hold. A typical test makes a CUE sheet with
// its BIN, runs drives to learn which index the image got, and passes that index to toc or rip.
// The images are named again in each call, because the index only means something beside the same
// --cd-image options. GoogleTest builds a new fixture for each test, so no test sees the files of
// another.
class DriveCommandsTest : public ::testing::Test {
 protected:
  Result Cli(const std::vector<std::string>& args) {
    return testing_support::RunCli(dir.path(), args);
  }

  // Splits text at newlines. The newline that ends the text gives no extra empty line, so the
  // number of entries can be compared with the number of tracks.
  std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The index of the drive whose listing line names path ("N\tpath  NAME").
  int IndexOf(const std::string& drivesOut, const std::string& path) {
    // The two spaces after the path are part of the comparison, so a path that is only the
    // beginning of a longer one does not match. From "2\tdisc.cue  NAME" and "disc.cue" the result
    // is 2.
    for (const auto& line : Lines(drivesOut)) {
      const auto tab = line.find('\t');
      if (tab != std::string::npos && line.compare(tab + 1, path.size() + 2, path + "  ") == 0)
        return std::stoi(line.substr(0, tab));
    }
    // No drive was found. Callers turn this into the text "-1" when they build arguments.
    return -1;
  }

  TempDir dir;
};

TEST_F(DriveCommandsTest, DemoCdIsAnImageOfDistinctPiecesOfMusic) {
  const Result r = Cli({"demo-cd", (dir.path() / "demo").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string cue = (dir.path() / "demo" / "demo.cue").string();
  ASSERT_TRUE(fs::exists(cue));

  // The image is opened here through the kit in this process, not through the program, to read its
  // table of contents. The order matters: start, find the device, create the grabber, read,
  // destroy the grabber, shut down.
  kit::StartOptions options;
  options.cdImages = {cue};
  options.sysfsRoot = "";
  ASSERT_EQ(StarBurn_UpStartEx(options, nullptr, 0), kit::kOk);
  std::uint8_t record[5] = {};
  // The lambda captures nothing, so that it can be passed as a plain function pointer; the record
  // reaches it through the context argument given last. Bytes 1 to 4 of the record are then handed
  // to Create to say which device to open.
  StarBurn_FindDevice(
      kit::kDeviceTypeCdDvd, true,
      [](std::uint32_t, void* c, void* d, void*) { std::memcpy(c, d, 5); }, record);
  kit::Device* device = nullptr;
  ASSERT_EQ(
      StarBurn_CdvdBurnerGrabber_Create(&device, nullptr, 0, nullptr, nullptr, nullptr, nullptr,
                                        record[1], record[2], record[3], record[4], 1),
      kit::kOk);
  kit::TocInformation toc;
  ASSERT_EQ(
      StarBurn_CdvdBurnerGrabber_GetTOCInformation(device, nullptr, 0, nullptr, nullptr, &toc),
      kit::kOk);
  StarBurn_CdvdBurnerGrabber_Destroy(&device);
  StarBurn_DownShut();

  ASSERT_GE(toc.trackCount, 3u);
  // A set drops duplicates, so its size equals the number of tracks only if every excerpt differs
  // from the others.
  std::set<std::vector<std::uint8_t>> openings;
  for (std::uint32_t i = 0; i < toc.trackCount; ++i) {
    SCOPED_TRACE(i);
    const kit::TocTrack& t = toc.tracks[i];
    EXPECT_TRUE(t.audio);
    // At 75 sectors a second the limits are 225 and 2250 sectors. The lower one also covers the
    // excerpt read below, which ends 150 + 75 = 225 sectors into the track.
    EXPECT_GE(t.SectorCount(), 75u * 3);   // a few seconds ...
    EXPECT_LE(t.SectorCount(), 75u * 30);  // ... but short
    // Two seconds in, every piece sounds, and differently from the others.
    const auto bytes = BinBytes(cue, t.startSector + 150, 75);
    EXPECT_TRUE(std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; }));
    openings.insert(bytes);
  }
  EXPECT_EQ(openings.size(), toc.trackCount);
}

TEST_F(DriveCommandsTest, DrivesListsImageDrivesWithTheirIndex) {
  const std::string a = testing_support::MakeCdImage(dir.path(), {{true, 20}}, "a");
  const std::string b = testing_support::MakeCdImage(dir.path(), {{true, 20}}, "b");
  const std::string iso = (dir.path() / "out.iso").string();
  const Result r = Cli({"--cd-image", a, "--cd-image", b, "--dvd-image", iso, "drives"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Only the first index is looked up freely, since other drives may be listed ahead of the
  // images. The rest must follow it in a fixed order: CD images as given, then the DVD image. The
  // ISO file is not created by this test, yet its drive has to be listed.
  const int ia = IndexOf(r.out, a), ib = IndexOf(r.out, b), iiso = IndexOf(r.out, iso);
  ASSERT_GE(ia, 0) << r.out;
  EXPECT_EQ(ib, ia + 1);
  EXPECT_EQ(iiso, ia + 2);
  EXPECT_NE(r.out.find(std::to_string(ia) + "\t" + a + "  MERIVOX CD IMAGE\n"), std::string::npos);
  EXPECT_NE(r.out.find(std::to_string(iiso) + "\t" + iso + "  MERIVOX DVD IMAGE\n"),
            std::string::npos);

  // One sheet that cannot be opened fails the whole start, so nothing may be printed on stdout,
  // not even a partial list.
  const std::string missing = (dir.path() / "missing.cue").string();
  const Result bad = Cli({"--cd-image", missing, "drives"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("StarBurn initialization error"), std::string::npos) << bad.err;
  EXPECT_NE(bad.err.find(missing), std::string::npos) << bad.err;
  EXPECT_TRUE(bad.out.empty());
}

TEST_F(DriveCommandsTest, RipWritesTheChosenTracksAsWavFilesOfTheImageSectors) {
  // A data track first: the audio tracks are 2 to 5 in the table of contents.
  const std::vector<testing_support::FixtureTrack> layout = {
      {false, 50}, {true, 80}, {true, 75}, {true, 120}, {true, 30}};
  const std::string cue = testing_support::MakeCdImage(dir.path(), layout);
  const Result drives = Cli({"--cd-image", cue, "drives"});
  const std::string index = std::to_string(IndexOf(drives.out, cue));
  ASSERT_NE(index, "-1") << drives.out << drives.err;

  // Without --tracks all audio tracks are ripped and data track 1 is passed over. With "5,2-3" the
  // order of the request is kept, so track 5 comes first.
  struct Case {
    std::vector<std::string> tracksOption;
    std::vector<std::uint32_t> tracks;
  } cases[] = {{{}, {2, 3, 4, 5}}, {{"--tracks", "5,2-3"}, {5, 2, 3}}};
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets a folder of its own, so that the file count at the end is not mixed with that
    // of the other case.
    const fs::path out = dir.path() / ("out" + std::to_string(n++));
    std::vector<std::string> args = {"--cd-image", cue, "rip", "--drive", index};
    args.insert(args.end(), c.tracksOption.begin(), c.tracksOption.end());
    args.insert(args.end(), {"--output", out.string()});
    const Result r = Cli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), c.tracks.size()) << r.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(lines[i]);
      const std::uint32_t track = c.tracks[i];
      const std::string prefix = std::to_string(track) + "\t" + out.string() + "/";
      ASSERT_EQ(lines[i].compare(0, prefix.size(), prefix), 0);
      // Skips the digits of the track number and the tab after them, which leaves the path.
      const std::string path = lines[i].substr(std::to_string(track).size() + 1);
      std::uint32_t start = 0;
      // Adds up the sectors of the tracks before this one. Track numbers start at 1 and layout at
      // 0, so for track 5 the sum is 50 + 80 + 75 + 120 = 325.
      for (std::uint32_t k = 0; k + 1 < track; ++k) start += layout[k].sectors;
      const auto wav = ReadFileBytes(path);
      const auto sectors = BinBytes(cue, start, layout[track - 1].sectors);
      // A WAV file is a 44-byte header and then the sectors unchanged: 30 sectors of 2352 bytes
      // give 70,604 bytes in all. The size is asserted first because the comparison below reads
      // that many bytes from the file without a check of its own.
      ASSERT_EQ(wav.size(), 44 + sectors.size());
      EXPECT_TRUE(std::equal(sectors.begin(), sectors.end(), wav.begin() + 44));
    }
    // The WAV files and the rip's log.
    EXPECT_EQ(static_cast<std::size_t>(std::distance(fs::directory_iterator(out), {})),
              c.tracks.size() + 1);
  }
}

// A rip into a file system without room for its tracks (a 1 MB tmpfs, mounted in a mount
// namespace of the test's own; skipped where the machine allows none) is refused before the
// first track, saying how much it needs and where.
TEST_F(DriveCommandsTest, RipIntoAFileSystemWithoutRoomIsRefusedBeforeItStarts) {
  // 800 sectors of 2352 bytes are 1,881,600 bytes, which the message rounds to 2 MB and which
  // cannot fit in 1 MB.
  const std::string cue = testing_support::MakeCdImage(dir.path(), {{true, 400}, {true, 400}});
  const Result drives = Cli({"--cd-image", cue, "drives"});
  const std::string index = std::to_string(IndexOf(drives.out, cue));
  const fs::path out = dir.path() / "small";
  // The folder has to exist before the run, as the tmpfs is mounted on it.
  fs::create_directory(out);
  const Result r = testing_support::RunCli(
      dir.path(), {"--cd-image", cue, "rip", "--drive", index, "--output", out.string()},
      {.wrapper = testing_support::OnTmpfs(out, "1m")});
  // This comes before the status check, since a run whose mount failed says nothing about rip.
  if (testing_support::NoTmpfs(r)) GTEST_SKIP() << "no tmpfs can be mounted here: " << r.err;
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ERROR::GrabThread::NotEnoughRoom\nThe rip needs 2 MB in " + out.string() +
                       ", whose file system has 1 MB free."),
            std::string::npos)
      << r.err;
}

TEST_F(DriveCommandsTest, TocListsTheAudioTracksInMinutesSecondsAndFrames) {
  // A two-second data track first, a five-second track and a one-sector track.
  const std::string cue =
      testing_support::MakeCdImage(dir.path(), {{false, 150}, {true, 375}, {true, 1}});
  const Result drives = Cli({"--cd-image", cue, "drives"});
  const std::string index = std::to_string(IndexOf(drives.out, cue));
  const Result r = Cli({"--cd-image", cue, "toc", "--drive", index});
  ASSERT_EQ(r.status, 0) << r.err;
  // Times are those of the disc, which begin two seconds (150 sectors) before sector 0. Track 2
  // starts at sector 150, so at 300 / 75 = 4 seconds. Stop is the last sector of the track, not
  // the one after it: 524 + 150 = 674, which is 8 seconds and 74 frames. For the one-sector track
  // Start and Stop are therefore equal.
  EXPECT_EQ(r.out,
            "N\tStart\tStop\tLength\tSectors\tBytes\n"
            "2\t00:04:00\t00:08:74\t00:05:00\t375\t882000\n"
            "3\t00:09:00\t00:09:00\t00:00:01\t1\t2352\n"
            "2 tracks, 00:05:01, 376 sectors, 884352 bytes\n");

  const std::string dataOnly = testing_support::MakeCdImage(dir.path(), {{false, 150}}, "data");
  const std::string dataIndex =
      std::to_string(IndexOf(Cli({"--cd-image", dataOnly, "drives"}).out, dataOnly));
  // A disc with no audio is not an error in the text: the heading is still printed, followed by a
  // plain line in place of the totals.
  const Result none = Cli({"--cd-image", dataOnly, "toc", "--drive", dataIndex});
  EXPECT_EQ(none.out, "N\tStart\tStop\tLength\tSectors\tBytes\nNo audio tracks\n") << none.err;
  EXPECT_EQ(Cli({"--cd-image", cue, "toc"}).status, 2);
}

// A sheet saved with a UTF-8 byte order mark reads as the same sheet without it; a sheet whose
// last INDEX lies past the end of its BIN is refused at start, saying so, by toc and rip alike.
TEST_F(DriveCommandsTest, SheetsWithAByteOrderMarkReadAndSheetsPastTheirBinAreRefusedAtStart) {
  const std::string cue = testing_support::MakeCdImage(dir.path(), {{true, 600}, {true, 75}});
  const std::string sheet = testing_support::ReadText(cue);
  const Result plain = Cli({"--cd-image", cue, "toc", "--drive", "0"});
  ASSERT_EQ(plain.status, 0) << plain.err;

  const std::string marked = (dir.path() / "marked.cue").string();
  // The BIN is copied under a new name and the sheet changed to match, so the two images share no
  // file. The name replaced, disc.bin, has 8 characters.
  fs::copy_file(kit::CueDataFilePath(cue), dir.path() / "marked.bin");
  std::string named = sheet;
  named.replace(named.find("disc.bin"), 8, "marked.bin");
  std::ofstream(marked, std::ios::binary) << "\xEF\xBB\xBF" << named;
  const Result toc = Cli({"--cd-image", marked, "toc", "--drive", "0"});
  EXPECT_EQ(toc.status, 0) << toc.err;
  // Were the mark read as part of the first word, the FILE line would not be recognised; equal
  // output shows that it is skipped.
  EXPECT_EQ(toc.out, plain.out);
  const Result rip =
      Cli({"--cd-image", marked, "rip", "--drive", "0", "--output", (dir.path() / "m").string()});
  EXPECT_EQ(rip.status, 0) << rip.err;

  const std::string past = (dir.path() / "past.cue").string();
  fs::copy_file(kit::CueDataFilePath(cue), dir.path() / "past.bin");
  std::ofstream(past) << "FILE \"past.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                         "  TRACK 02 AUDIO\n    INDEX 01 69:58:00\n";
  // Created here so that is_empty below has a folder to look at: it would throw on one that does
  // not exist. Rip must leave the folder empty.
  fs::create_directory(dir.path() / "p");
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"toc", "--drive", "0"},
        std::vector<std::string>{"rip", "--drive", "0", "--output", (dir.path() / "p").string()}}) {
    std::vector<std::string> args{"--cd-image", past};
    args.insert(args.end(), command.begin(), command.end());
    const Result r = Cli(args);
    EXPECT_EQ(r.status, 1) << command[0] << r.out;
    EXPECT_NE(r.err.find("cannot open CD image " + past +
                         ": line 5: INDEX 01 69:58:00 points past the end of its data file " +
                         (dir.path() / "past.bin").string() + ", which holds 675 sectors"),
              std::string::npos)
        << r.err;
  }
  EXPECT_TRUE(fs::is_empty(dir.path() / "p"));
}

// drives and toc --json: one document each, with the figures of the text output.
TEST_F(DriveCommandsTest, JsonDocumentsHoldTheFiguresOfTheText) {
  // The last track is three minutes and 17 frames long, as a minute is 60 * 75 = 4500 sectors, so
  // minutes and frames are both non-zero in its length. The second image has a data track only,
  // which puts a disc without audio through the same comparison.
  const std::string cue = testing_support::MakeCdImage(
      dir.path(), {{false, 150}, {true, 375}, {true, 1}, {true, 4500 * 3 + 17}});
  const std::string empty = testing_support::MakeCdImage(dir.path(), {{false, 150}}, "data");
  const Result drives = Cli({"--cd-image", cue, "--cd-image", empty, "drives"});
  const Result drivesJson = Cli({"--cd-image", cue, "--cd-image", empty, "drives", "--json"});
  ASSERT_EQ(drivesJson.status, 0) << drivesJson.err;
  cli_test::ExpectSameFigures(dir.path(), "drives", drivesJson.out, drives.out, true);
  EXPECT_NE(drivesJson.out.find("\"kind\": \"cd-image\""), std::string::npos) << drivesJson.out;
  // The index is taken from the text listing and used for both forms of toc, so the two outputs
  // describe the same drive.
  for (const std::string& image : {cue, empty}) {
    const std::string index = std::to_string(IndexOf(drives.out, image));
    const Result toc = Cli({"--cd-image", cue, "--cd-image", empty, "toc", "--drive", index});
    const Result json =
        Cli({"--cd-image", cue, "--cd-image", empty, "toc", "--json", "--drive", index});
    ASSERT_EQ(json.status, 0) << json.err;
    cli_test::ExpectSameFigures(dir.path(), "toc", json.out, toc.out, true);
  }
}

// A BIN of over 4 GB (sparse: it takes no room) holds one track of 425 minutes: its Stop, Length
// and Size are printed whole, not wrapped at 255 minutes or 4 GB.
TEST_F(DriveCommandsTest, TocPrintsTheTrueLengthAndSizeOfATrackOver4GB) {
  const std::string cue = (dir.path() / "long.cue").string();
  std::ofstream(cue) << "FILE \"long.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
  // 1,913,266 sectors of 2352 bytes are 4,500,001,632 bytes; kept in 32 bits that would wrap to
  // 205,034,336. The 64-bit type keeps the product below whole.
  const std::uintmax_t sectors = 1'913'266;
  // resize_file works only on a file that exists, so an empty one is made first.
  std::ofstream(dir.path() / "long.bin").close();
  std::filesystem::resize_file(dir.path() / "long.bin", sectors * 2352);
  const Result r = Cli({"--cd-image", cue, "toc", "--drive",
                        std::to_string(IndexOf(Cli({"--cd-image", cue, "drives"}).out, cue))});
  // The length is 25,510 seconds and 16 frames, that is 425:10:16. Stop adds the 150 sectors of
  // lead time to the last sector: 1,913,415 / 75 is 25,512 seconds and 15 frames.
  ASSERT_EQ(r.status, 0) << r.err;
  // Sector 1 913 265 is 425:12:15 of the disc's time.
  EXPECT_EQ(r.out,
            "N\tStart\tStop\tLength\tSectors\tBytes\n"
            "1\t00:02:00\t425:12:15\t425:10:16\t1913266\t4500001632\n"
            "1 track, 425:10:16, 1913266 sectors, 4500001632 bytes\n");
}

// Status 2 is for arguments that can be judged without the disc, such as a missing option, the
// reversed range 3-2 or track 0. Status 1 is for well-formed ones that this disc or machine cannot
// satisfy: track 1 exists but holds data, and track 7 lies past the end.
TEST_F(DriveCommandsTest, RipRefusesBadArgumentsWithoutWritingAnything) {
  const std::string cue = testing_support::MakeCdImage(dir.path(), {{false, 20}, {true, 20}});
  const Result drives = Cli({"--cd-image", cue, "drives"});
  const std::string index = std::to_string(IndexOf(drives.out, cue));
  const std::string out = (dir.path() / "out").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{"rip", "--drive", index}, 2, "--output"},
      {{"rip", "--output", out}, 2, "--drive"},
      {{"rip", "--drive", "x", "--output", out}, 2, "--drive"},
      {{"rip", "--drive", index, "--tracks", "3-2", "--output", out}, 2, "--tracks"},
      {{"rip", "--drive", index, "--tracks", "0", "--output", out}, 2, "--tracks"},
      {{"rip", "--drive", index, "--tracks", "1", "--output", out}, 1, "no audio track 1"},
      {{"rip", "--drive", index, "--tracks", "7", "--output", out}, 1, "no audio track 7"},
      {{"rip", "--drive", "99", "--output", out}, 1, "no drive 99"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--cd-image", cue};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Cli(args);
    SCOPED_TRACE(r.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.says), std::string::npos);
    EXPECT_TRUE(r.out.empty());
    // All cases share this folder and the test does not create it, so a case that made it would be
    // seen here at once.
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace
