// SPDX-License-Identifier: GPL-3.0-or-later
// The sheet check in front of libcdio's BIN/CUE driver: what it lets through, what it refuses
// and how it says why; and that a drive never reaches libcdio with a refused sheet.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "kit/CueSheet.h"
#include "kit/StarBurn.h"
#include "support/CdImageFixture.h"

namespace {

using testing_support::TempDir;

const std::string kTwoTracks =
    "FILE \"disc.bin\" BINARY\n"
    "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
    "  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n";

std::string HundredTracks() {
  std::string tracks;
  for (int n = 1; n <= 100; ++n)
    tracks += "  TRACK " + std::string(n < 10 ? "0" : "") + std::to_string(n) + " AUDIO\n";
  return tracks;
}

struct Case {
  const char* what;
  std::string sheet;
  std::string fault;  // a part of the reason; empty: let through
};

// Each case is written over the same disc.cue and judged by the reason that comes back. The
// expected line numbers count from 1 and include the FILE line.
TEST(CueSheet, LetsThroughWellFormedSheetsAndSaysWhatIsWrongWithOthers) {
  TempDir dir;
  // 150 sectors of 2352 bytes are two seconds at 75 sectors a second. The last sector is number
  // 149, or 00:01:74, so an INDEX there passes, while 00:02:00 is sector 150 and already past the
  // end.
  std::ofstream(dir.path() / "disc.bin") << std::string(2352 * 150, '\0');
  // This file has to exist, so that the cases naming it are refused for the name or for the second
  // FILE line and not because the data file is missing.
  std::ofstream(dir.path() / "other.bin") << std::string(2352, '\0');
  const std::string cue = (dir.path() / "disc.cue").string();
  const std::vector<Case> cases = {
      {"two tracks", kTwoTracks, ""},
      {"Windows line ends, remarks and CD-TEXT",
       "REM GENRE Pop\r\nTITLE \"An Album\"\r\nFILE \"disc.bin\" BINARY\r\n  TRACK 01 AUDIO\r\n"
       "    TITLE \"One\"\r\n    FLAGS DCP\r\n    INDEX 01 00:00:00\r\n",
       ""},
      {"a name without quotes", "FILE disc.bin BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
       ""},
      {"the data file by its full path",
       "FILE \"" + (dir.path() / "disc.bin").string() + "\" BINARY\n  TRACK 01 AUDIO\n", ""},
      // libcdio 2.1 writes outside its track table for these.
      {"a first track other than 01", "FILE \"disc.bin\" BINARY\n  TRACK 93 AUDIO\n",
       "line 2: track 93 where track 01 was expected"},
      {"a number told twice", kTwoTracks + "  TRACK 02 AUDIO\n    INDEX 01 00:01:30\n",
       "line 6: track 02 where track 03 was expected"},
      {"a number skipped", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n  TRACK 03 AUDIO\n",
       "line 3: track 03 where track 02 was expected"},
      {"a number glued on by a carriage return", "FILE \"disc.bin\" BINARY\n  TRACK\r70 AUDIO\n",
       "track 70 where track 01"},
      {"a second data file", kTwoTracks + "FILE \"other.bin\" BINARY\n  TRACK 03 AUDIO\n",
       "line 6: a second FILE"},
      {"a WAVE data file", "FILE \"disc.bin\" WAVE\n  TRACK 01 AUDIO\n", "WAVE, not BINARY"},
      {"a data file named unlike the sheet", "FILE \"other.bin\" BINARY\n  TRACK 01 AUDIO\n",
       "must be named like the sheet: " + (dir.path() / "disc.bin").string()},
      {"a missing data file", "FILE \"gone.bin\" BINARY\n  TRACK 01 AUDIO\n",
       (dir.path() / "gone.bin").string() + " is missing"},
      {"no FILE line", "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n", "no FILE line"},
      {"a NUL byte", "FILE \"disc.bin\" BINARY\n" + std::string(1, '\0') + "TRACK 70 AUDIO\n",
       "line 2 holds a NUL byte"},
      {"times that run backwards",
       "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
       "  TRACK 02 AUDIO\n    INDEX 01 00:01:50\n  TRACK 03 AUDIO\n    INDEX 01 00:01:10\n",
       "line 7: INDEX 01 00:01:10 lies before the INDEX of line 5"},
      {"a pregap index before its track's start",
       kTwoTracks + "  TRACK 03 AUDIO\n    INDEX 00 00:00:74\n",
       "line 7: INDEX 00 00:00:74 lies before the INDEX of line 5"},
      {"indexes that only touch",
       kTwoTracks + "  TRACK 03 AUDIO\n    INDEX 00 00:01:00\n    INDEX 01 00:01:00\n", ""},
      {"a hundredth track", "FILE \"disc.bin\" BINARY\n" + HundredTracks(),
       "line 101: track 100: a CD holds at most 99 tracks"},
      {"a UTF-8 byte order mark", "\xEF\xBB\xBF" + kTwoTracks, ""},
      {"a byte order mark not at the start", "\xEF\xBB\xBF\xEF\xBB\xBF" + kTwoTracks,
       "no FILE line"},
      {"the last INDEX in the data file's last sector",
       kTwoTracks + "  TRACK 03 AUDIO\n    INDEX 01 00:01:74\n", ""},
      {"an INDEX past the end of the data file",
       kTwoTracks + "  TRACK 03 AUDIO\n    INDEX 01 00:02:00\n",
       "line 7: INDEX 01 00:02:00 points past the end of its data file " +
           (dir.path() / "disc.bin").string() + ", which holds 150 sectors"},
      {"an endless line", "FILE \"disc.bin\" BINARY\nREM " + std::string(5000, 'x') + "\n",
       "line 2 is too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Binary mode keeps carriage returns and the NUL byte as the case gives them, and truncation
    // removes what a longer sheet before it left behind. The temporary stream closes at the end of
    // the statement, so the whole sheet is on disk before the check reads it.
    std::ofstream(cue, std::ios::binary | std::ios::trunc) << c.sheet;
    const std::string fault = kit::CueSheetFault(cue);
    // The empty case needs its own branch: searching for an empty string succeeds in any text, so
    // the search below would accept a reason where none is allowed.
    if (c.fault.empty()) {
      EXPECT_EQ(fault, "");
    } else {
      EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }
  }
  // No case creates none.cue, so this covers a sheet that does not exist. Only the presence of a
  // reason is checked, not its wording.
  EXPECT_NE(kit::CueSheetFault((dir.path() / "none.cue").string()), "");
}

// A FIFO never blocks the check: as the sheet or as its data file it is refused at once.
TEST(CueSheet, AFifoInPlaceOfTheSheetOrItsDataIsRefusedWithoutWaiting) {
  TempDir dir;
  const std::string cue = (dir.path() / "disc.cue").string();
  // A plain blocking open of a FIFO for reading waits until a writer comes, and none ever does
  // here. A check that opened it that way would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(cue.c_str(), 0600), 0);
  EXPECT_EQ(kit::CueSheetFault(cue), "a FIFO, not a regular file");
  // The FIFO must go before the sheet is written: opening it for output would itself wait for a
  // reader.
  ASSERT_EQ(::unlink(cue.c_str()), 0);
  std::ofstream(cue) << kTwoTracks;
  // The sheet is well formed now, so the only thing left to refuse is the data file. The reason is
  // the same as for the sheet, with the data file's path put in front.
  ASSERT_EQ(::mkfifo((dir.path() / "disc.bin").c_str(), 0600), 0);
  EXPECT_EQ(kit::CueSheetFault(cue),
            "its data file " + (dir.path() / "disc.bin").string() + ": a FIFO, not a regular file");
}

// Only the extension is exchanged, and its case is kept: .cue gives .bin and .CUE gives .BIN. A
// path without that extension gives an empty string, and so does the bare word "cue", which has no
// dot.
TEST(CueSheet, DataFileIsNamedAfterTheSheet) {
  EXPECT_EQ(kit::CueDataFilePath("/a/disc.cue"), "/a/disc.bin");
  EXPECT_EQ(kit::CueDataFilePath("/a/DISC.CUE"), "/a/DISC.BIN");
  EXPECT_EQ(kit::CueDataFilePath("/a/disc.txt"), "");
  EXPECT_EQ(kit::CueDataFilePath("cue"), "");
}

// A sheet of the shape that crashed libcdio: the kit refuses it at start-up, naming it, and a
// drive whose sheet turned bad after start-up fails to open instead of crashing.
TEST(CueSheet, TheKitRefusesABadSheetAtStartAndWhenADriveIsMadeLater) {
  TempDir dir;
  // The base name "disc" matters: the bad sheet below names disc.bin, so the data file passes and
  // the track number is what gets refused.
  const std::string cue = testing_support::MakeCdImage(dir.path(), {{true, 75}}, "disc");
  const std::string bad =
      "FILE \"disc.bin\" BINARY\n  TRACK 93 AUDIO\n  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n";
  kit::StartOptions options;
  options.cdImages = {cue};
  options.sysfsRoot = "";
  char text[512] = "";
  ASSERT_EQ(StarBurn_UpStartEx(options, text, sizeof text), kit::kOk) << text;

  std::vector<std::uint8_t> address;
  // The lambda captures nothing, so it can be passed as a plain callback, and the vector travels
  // through the context pointer. Five bytes of the record are copied out, of which bytes 1 to 4
  // are the address that Create takes below.
  StarBurn_FindDevice(
      kit::kDeviceTypeCdDvd, false,
      [](std::uint32_t, void* context, void* record, void*) {
        const auto* bytes = static_cast<const std::uint8_t*>(record);
        static_cast<std::vector<std::uint8_t>*>(context)->assign(bytes, bytes + 5);
      },
      &address);
  // Without a reported drive the vector stays empty, and reading address[1] to address[4] would
  // run outside it.
  ASSERT_EQ(address.size(), 5u);

  // The sheet is replaced only after start-up accepted it, so the drive is still listed and
  // creating the device has to check the sheet again.
  std::ofstream(cue, std::ios::trunc) << bad;
  kit::Device* device = nullptr;
  char message[kit::kTextBufferSize] = "";
  EXPECT_EQ(
      StarBurn_CdvdBurnerGrabber_Create(&device, message, sizeof message, nullptr, nullptr, nullptr,
                                        nullptr, address[1], address[2], address[3], address[4], 1),
      kit::kErrorImage);
  EXPECT_EQ(device, nullptr);
  EXPECT_NE(std::string(message).find("track 93"), std::string::npos) << message;
  // The kit is shut down so that the next start goes through the same options afresh and meets the
  // sheet that is now bad.
  StarBurn_DownShut();

  EXPECT_EQ(StarBurn_UpStartEx(options, text, sizeof text), kit::kErrorImage);
  // At start-up the reason is preceded by the sheet's path, which tells the user which of several
  // images is at fault.
  EXPECT_NE(std::string(text).find(cue + ": line 2: track 93"), std::string::npos) << text;
}

}  // namespace
