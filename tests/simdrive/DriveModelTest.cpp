// SPDX-License-Identifier: GPL-3.0-or-later
// The drive model on its own: what SPEC accepts, and the MMC rules a program can only see
// as a failed burn (where a write-once medium takes writes, what it reports per state).

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "simdrive/CdText.h"
#include "simdrive/DriveSpec.h"
#include "simdrive/MmcDrive.h"
#include "simdrive/SimRun.h"
#include "support/CdImageFixture.h"
#include "support/TempDir.h"

namespace {

using simdrive::DataDirection;
using simdrive::ScsiReply;
using testing_support::TempDir;

// Sends raw command blocks to a simulated optical drive inside the test process and checks its
// sense codes, data, medium file and log. A text specification is parsed first, and ModelDrive
// turns it into a state and a drive that works on that state. Small helpers build the write, read
// and status commands and pass them through Do. The state lasts from one command to the next, so
// order matters: writes move the next writable address, closing changes the disc status, and some
// faults wear off after use.
TEST(DriveSpec, AcceptsWhatTheToolDocumentsAndNamesWhatIsWrong) {
  struct Case {
    const char* text;
    bool ok;
    const char* error;  // part of the error text
  };
  const Case cases[] = {
      {"audio-cd:/x/disc.cue", true, ""},
      {"audio-cd-extra:disc.cue,fault=read-error@10-20,fault=slow=5", true, ""},
      {"blank:dvd-r:/x/a,b.iso", true, ""},  // a comma inside the file name stays in it
      {"written:dvd+rw:out.iso,fault=write-error@32", true, ""},
      {"blank:dvd-r:x.iso,fault=insert-after=500", true, ""},
      {"open,fault=close-tray-after=100", true, ""},
      {"empty", true, ""},
      {"audio-cd", false, "needs :FILE.cue"},
      {"blank:dvd-x:out.iso", false, "PROFILE one of"},
      {"blank:dvd-rom:out.iso", false, "cannot be blank"},
      {"empty:file", false, "takes no file"},
      {"empty,fault=insert-after=10", false, "needs a disc"},
      {"empty,fault=close-tray-after=10", false, "tray is open"},
      {"audio-cd:x.cue,fault=read-error@20-10", false, "bad sector range"},
      {"audio-cd:x.cue,fault=write-error@1-2", false, "bad sector range"},
      {"audio-cd:x.cue,fault=slow", false, "needs =MILLISECONDS"},
      {"audio-cd:x.cue,fault=melt", false, "unknown fault"},
      {"floppy:x", false, "unknown medium"},
      {"audio-cd:x.cue,offset=+667,fault=flaky@10-20:2", true, ""},
      {"audio-cd:x.cue,offset=-30", true, ""},
      {"audio-cd:x.cue,offset=six", false, "not a number of samples"},
      {"audio-cd:x.cue,offset=1,offset=2", false, "given twice"},
      {"audio-cd:x.cue,fault=flaky@10", false, "needs @LBA[-LBA]:TIMES"},
      {"audio-cd:x.cue,fault=flaky@10:0", false, "TIMES from 1"},
      {"audio-cd:x.cue,fault=flaky@0-9999:1", false, "more than 8192 sectors"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    auto spec = simdrive::ParseDriveSpec(c.text, &error);
    EXPECT_EQ(spec.has_value(), c.ok) << error;
    // Only a fragment of the error is compared, so the wording around it may change.
    if (!c.ok) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  std::string error;
  // The table shows only that this text is accepted; here the name must also come out whole, comma
  // included.
  EXPECT_EQ(simdrive::ParseDriveSpec("blank:dvd-r:/x/a,b.iso", &error)->file, "/x/a,b.iso");
  // Both options have to be cut from the end of the file name, and the minus sign has to survive.
  auto offset = simdrive::ParseDriveSpec("audio-cd:/x/d.cue,offset=-30,fault=slow=1", &error);
  ASSERT_TRUE(offset);
  EXPECT_EQ(offset->readOffset, -30);
  EXPECT_EQ(offset->file, "/x/d.cue");
}

// A drive of the model in this process, its state in ordinary memory.
struct ModelDrive {
  ModelDrive(const std::string& specText, const std::string& logPath = "") : log(logPath) {
    std::string error;
    auto spec = simdrive::ParseDriveSpec(specText, &error);
    EXPECT_TRUE(spec) << error;
    EXPECT_TRUE(simdrive::MmcDrive::InitState(*spec, &state, 0, &error)) << error;
    drive = std::make_unique<simdrive::MmcDrive>(0, *spec, &state, &log);
  }
  ScsiReply Do(std::vector<std::uint8_t> cdb, DataDirection direction = DataDirection::None,
               std::uint8_t* data = nullptr, std::uint32_t length = 0) {
    return drive->Execute(cdb.data(), cdb.size(), direction, data, length, "test");
  }
  ScsiReply Write(std::uint32_t lba, std::uint16_t sectors) {
    // The drive gets whole 2048-byte sectors, so Write(8, 19) sends 38912 bytes. Address and
    // sector count go into the command with the high byte first.
    std::vector<std::uint8_t> data(sectors * 2048u, 0x5A);
    return Do({0x2A, 0, static_cast<std::uint8_t>(lba >> 24), static_cast<std::uint8_t>(lba >> 16),
               static_cast<std::uint8_t>(lba >> 8), static_cast<std::uint8_t>(lba), 0,
               static_cast<std::uint8_t>(sectors >> 8), static_cast<std::uint8_t>(sectors), 0},
              DataDirection::ToDevice, data.data(), static_cast<std::uint32_t>(data.size()));
  }
  // READ TRACK INFORMATION of the invisible track: {NWA valid, NWA, free blocks}.
  std::vector<std::uint32_t> InvisibleTrack() {
    // The zeroed buffer keeps bytes the drive does not fill from being random. A refused command
    // gives an empty vector, which is how a test sees that no writable track is left.
    std::uint8_t d[48] = {};
    ScsiReply r = Do({0x52, 0x01, 0, 0, 0, 0xFF, 0, 0, 48, 0}, DataDirection::FromDevice, d, 48);
    if (!r.Good()) return {};
    return {d[7] & 1u, base::GetBE32(d + 12), base::GetBE32(d + 16)};
  }
  std::uint8_t DiscStatusByte() {
    // Callers look at the low two bits: 0 is an empty disc, 1 an incomplete one and 2 a complete
    // one.
    std::uint8_t d[34] = {};
    EXPECT_TRUE(Do({0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, DataDirection::FromDevice, d, 34).Good());
    return d[2];
  }

  // The log and the state come before the drive because it is given their addresses: members are
  // destroyed in reverse order, so the drive goes first.
  simdrive::CommandLog log;
  simdrive::DriveState state;
  std::unique_ptr<simdrive::MmcDrive> drive;
};

std::string Sense(const ScsiReply& r) {
  char text[16];
  // The form is key/ASC/ASCQ in hex: key 5 with 0x20 and 0 reads "5/20/00".
  std::snprintf(text, sizeof text, "%X/%02X/%02X", r.key, r.asc, r.ascq);
  return text;
}

TEST(MmcDrive, CommandsItDoesNotModelAreRefusedAndLogged) {
  TempDir dir;
  const std::string log = (dir.path() / "log").string();
  {
    // The inner block destroys the drive and its log before the log file is read.
    ModelDrive d("blank:dvd-r:" + (dir.path() / "medium").string(), log);
    EXPECT_EQ(Sense(d.Do({0x3B, 0, 0, 0, 0, 0, 0, 0, 0, 0})), "5/20/00");  // WRITE BUFFER
  }
  EXPECT_NE(simdrive_test::ReadText(log).find(
                "sr0 test 3b 00 00 00 00 00 00 00 00 00 | none 0 | CHECK 5/20/00 (not modelled)"),
            std::string::npos)
      << simdrive_test::ReadText(log);
}

TEST(MmcDrive, ACommandShorterThanItsLengthIsRefusedAndKnownOnesAreNamedInTheLog) {
  TempDir dir;
  const std::string log = (dir.path() / "log").string();
  {
    ModelDrive d("blank:dvd-r:" + (dir.path() / "medium").string(), log);
    std::uint8_t reply[36] = {};
    // INQUIRY takes 6 command bytes and gets 3 here; the READ(10) below takes 10 and gets 6. Both
    // are refused although the data buffer is large enough.
    EXPECT_EQ(Sense(d.Do({0x12, 0, 0}, DataDirection::FromDevice, reply, 36)), "5/24/00");
    EXPECT_EQ(Sense(d.Do({0x28, 0, 0, 0, 0, 0}, DataDirection::FromDevice, reply, 36)), "5/24/00");
    EXPECT_TRUE(d.Do({0x12, 0, 0, 0, 36, 0}, DataDirection::FromDevice, reply, 36).Good());
  }
  EXPECT_NE(simdrive_test::ReadText(log).find("12 00 00 00 24 00 | in 36 | GOOD | INQUIRY"),
            std::string::npos)
      << simdrive_test::ReadText(log);
}

TEST(MmcDrive, BlankMediaOfferTheRealMediumsCapacity) {
  TempDir dir;
  struct Case {
    const char* profile;
    std::uint32_t sectors;
  };
  // The counts are in 2048-byte sectors for the DVDs: 2298496 of them make 4707319808 bytes. Each
  // profile gets a medium file of its own, so no turn sees another's state.
  for (const Case c : {Case{"dvd-r", 2298496}, Case{"dvd-r-dl", 4171712}, Case{"dvd+r", 2295104},
                       Case{"cd-r", 359849}}) {
    SCOPED_TRACE(c.profile);
    ModelDrive d(std::string("blank:") + c.profile + ":" + (dir.path() / c.profile).string());
    // On a fresh medium the next writable address is valid and 0, and the whole capacity is free.
    EXPECT_EQ(d.InvisibleTrack(), (std::vector<std::uint32_t>{1, 0, c.sectors}));
    EXPECT_EQ(d.DiscStatusByte() & 0x03, 0);  // empty
  }
}

TEST(MmcDrive, WriteOnceDvdTakesWritesOfAnyLengthAtTheNextWritableAddressUntilFinalized) {
  TempDir dir;
  const auto medium = dir.path() / "medium";
  ModelDrive d("blank:dvd-r:" + medium.string());
  // The address is still 0, so a write at 16 would leave a gap.
  EXPECT_EQ(Sense(d.Write(16, 16)), "5/21/02");  // not at the next writable address
  ASSERT_TRUE(d.Write(0, 8).Good());             // half a 32 KiB block, as drives take it
  ASSERT_TRUE(d.Write(8, 19).Good());
  // 8 + 19 sectors have been written, so the next address is 27 and the free count has dropped by
  // the same 27.
  EXPECT_EQ(d.InvisibleTrack(), (std::vector<std::uint32_t>{1, 27, 2298496 - 27}));
  EXPECT_EQ(d.DiscStatusByte() & 0x03, 1);      // incomplete
  EXPECT_EQ(Sense(d.Write(0, 16)), "5/21/02");  // written sectors are not written again
  // A block is 16 sectors, so closing at 27 adds 5 sectors and moves the next address to 32.
  ASSERT_TRUE(d.Do({0x5B, 0, 0x01, 0, 0, 0, 0, 0, 0, 0}).Good());  // close the track
  // The track's last ECC block is padded: the next track starts on a whole block.
  EXPECT_EQ(d.InvisibleTrack(), (std::vector<std::uint32_t>{1, 32, 2298496 - 32}));
  // The padding is really stored in the medium file and not just counted.
  EXPECT_EQ(std::filesystem::file_size(medium), 32u * 2048);
  ASSERT_TRUE(d.Do({0x5B, 0, 0x02, 0, 0, 0, 0, 0, 0, 0}).Good());  // close session: final
  EXPECT_EQ(d.DiscStatusByte() & 0x03, 2);                         // complete
  EXPECT_TRUE(d.InvisibleTrack().empty());
  // Sector 32 was the next writable address until the session was closed, so this refusal comes
  // from the finalized state and not from a wrong address.
  EXPECT_EQ(Sense(d.Write(32, 16)), "5/21/02");
}

TEST(MmcDrive, ADvdPlusRReservationStaysOpenPastSynchronizeCacheUntilClosed) {
  TempDir dir;
  ModelDrive d("blank:dvd+r:" + (dir.path() / "medium").string());
  // Session at once in the write parameters, as some programs send even for DVD+R.
  std::uint8_t page[8 + 0x34] = {0, 0, 0, 0, 0, 0, 0, 0, 0x05, 0x32, 0x02};
  // The parameter list is an 8-byte header and a page of 0x34 bytes, 60 in all, which fits the low
  // length byte of the command.
  ASSERT_TRUE(d.Do({0x55, 0x10, 0, 0, 0, 0, 0, 0, sizeof page, 0}, DataDirection::ToDevice, page,
                   sizeof page)
                  .Good());
  ASSERT_TRUE(d.Do({0x53, 0, 0, 0, 0, 0, 0, 0, 40, 0}).Good());  // RESERVE TRACK of 40 sectors
  // The write fills the reservation completely, so a drive that closed full tracks by itself would
  // show up in the status check below.
  ASSERT_TRUE(d.Write(0, 40).Good());
  ASSERT_TRUE(d.Do({0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Good());     // SYNCHRONIZE CACHE
  EXPECT_EQ(d.DiscStatusByte() & 0x03, 1);                         // still incomplete
  ASSERT_TRUE(d.Do({0x5B, 0, 0x01, 0, 0, 0, 0, 0, 0, 0}).Good());  // close the track
  // This DVD+R is finalized with close function 6, where the DVD-R test above uses 2.
  ASSERT_TRUE(d.Do({0x5B, 0, 0x06, 0, 0, 0, 0, 0, 0, 0}).Good());  // finalize
  EXPECT_EQ(d.DiscStatusByte() & 0x03, 2);
}

TEST(MmcDrive, UnitAttentionEndsTheFirstCommandThatCanReportIt) {
  TempDir dir;
  ModelDrive d("blank:dvd-r:" + (dir.path() / "medium").string() + ",fault=unit-attention");
  std::uint8_t inquiry[36] = {};
  // INQUIRY succeeds and leaves the unit attention pending. The first TEST UNIT READY then reports
  // it, which clears it for the second.
  ASSERT_TRUE(d.Do({0x12, 0, 0, 0, 36, 0}, DataDirection::FromDevice, inquiry, 36).Good());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(inquiry + 8), 28), "MERIVOX SIMULATED DRIVE 1.0 ");
  EXPECT_EQ(Sense(d.Do({0x00, 0, 0, 0, 0, 0})), "6/29/00");
  EXPECT_TRUE(d.Do({0x00, 0, 0, 0, 0, 0}).Good());
}

// READ CD of `count` audio sectors from `lba` (whole 2352-byte sectors, no C2 or subchannel).
std::vector<std::uint8_t> ReadCd(ModelDrive& d, std::uint32_t lba, std::uint32_t count,
                                 std::string* sense = nullptr) {
  // The sector count goes into a single byte of the command, so count must stay at 255 or below.
  std::vector<std::uint8_t> out(count * 2352u);
  ScsiReply r =
      d.Do({0xBE, 0x04, static_cast<std::uint8_t>(lba >> 24), static_cast<std::uint8_t>(lba >> 16),
            static_cast<std::uint8_t>(lba >> 8), static_cast<std::uint8_t>(lba), 0, 0,
            static_cast<std::uint8_t>(count), 0x10, 0, 0},
           DataDirection::FromDevice, out.data(), static_cast<std::uint32_t>(out.size()));
  // Success is written as an empty string, so a caller can check for an error and for none with
  // the same comparison.
  if (sense) *sense = r.Good() ? "" : Sense(r);
  // Only bytes the drive says it transferred are kept, so a short read fails a comparison by its
  // size.
  out.resize(r.transferred);
  return out;
}

// The disc's samples [from, from + count) as bytes, zero outside it.
std::vector<std::uint8_t> DiscSamples(const std::vector<std::uint8_t>& disc, std::int64_t from,
                                      std::size_t count) {
  // A sample is 4 bytes, two channels of 16 bits. With from = -6 the first 24 bytes stay zero and
  // the disc's sample 0 lands at byte 24.
  std::vector<std::uint8_t> out(count * 4, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const std::int64_t s = from + static_cast<std::int64_t>(i);
    // The sign is tested before the cast, because a negative position would turn into a huge
    // unsigned one.
    if (s >= 0 && static_cast<std::size_t>(s) * 4 < disc.size())
      std::memcpy(&out[i * 4], &disc[static_cast<std::size_t>(s) * 4], 4);
  }
  return out;
}

TEST(MmcDrive, AReadOffsetShiftsTheSamplesAndZerosThoseOutsideTheDisc) {
  TempDir dir;
  const std::string cue = testing_support::MakeCdImage(dir.path(), {{true, 20}, {true, 10}});
  const auto disc = testing_support::BinBytes(cue, 0, 30);
  ASSERT_EQ(disc.size(), 30u * 2352);
  // 667 is more than the 588 samples of a sector, so that shift reaches past the neighbouring
  // sector. At -667 the read from sector 27 starts at sample 16543 and runs 667 samples past the
  // disc's 17640, which must come back as zeros.
  for (int offset : {0, 6, -30, 667, -667}) {
    SCOPED_TRACE(offset);
    ModelDrive d("audio-cd:" + cue + ",offset=" + std::to_string(offset));
    // The first sectors, across the track boundary, and the last ones.
    for (std::uint32_t lba : {0u, 18u, 27u}) {
      EXPECT_EQ(ReadCd(d, lba, 3), DiscSamples(disc, std::int64_t{lba} * 588 - offset, 3 * 588))
          << "at " << lba;
    }
  }
  // A read fails where a sector it takes samples from is unreadable.
  ModelDrive d("audio-cd:" + cue + ",offset=667,fault=read-error@5");
  std::string sense;
  // With offset 667, sector 6 is made of samples 2861 to 3448, which lie in disc sectors 4 and 5,
  // and sector 7 of 3449 to 4036, in sectors 5 and 6. Both touch the bad sector 5. Sectors 3 and 4
  // end at sample 2272, before it.
  for (std::uint32_t lba : {3u, 4u, 6u, 7u}) {
    ReadCd(d, lba, 1, &sense);
    EXPECT_EQ(sense, lba == 6 || lba == 7 ? "3/11/00" : "") << "at " << lba;
  }
}

TEST(MmcDrive, AFlakySectorReadsWrongWithoutAnErrorItsFirstTimesThenRight) {
  TempDir dir;
  const std::string cue = testing_support::MakeCdImage(dir.path(), {{true, 20}});
  const auto disc = testing_support::BinBytes(cue, 0, 20);
  // Sectors 5 and 6 are to read wrong twice before they read right.
  ModelDrive d("audio-cd:" + cue + ",fault=flaky@5-6:2");
  // The right content is cut from the image file itself: sector 5 is bytes 11760 to 14111.
  const std::vector<std::uint8_t> sector5(disc.begin() + 5 * 2352, disc.begin() + 6 * 2352);
  const std::vector<std::uint8_t> sector7(disc.begin() + 7 * 2352, disc.begin() + 8 * 2352);
  std::string sense;
  const auto first = ReadCd(d, 5, 1, &sense);
  EXPECT_EQ(sense, "");
  const auto second = ReadCd(d, 5, 1);
  ASSERT_EQ(first.size(), 2352u);
  EXPECT_NE(first, sector5);
  EXPECT_NE(second, sector5);
  EXPECT_NE(first, second);  // two wrong reads do not agree, so comparing them finds the fault
  // The step of 2 covers one 16-bit value at a time, and a difference in either of its bytes is
  // enough.
  for (std::size_t i = 0; i < 2352; i += 2)  // every sample is wrong
    EXPECT_TRUE(first[i] != sector5[i] || first[i + 1] != sector5[i + 1]) << i;
  // The two wrong reads are used up by first and second, so the third must match.
  EXPECT_EQ(ReadCd(d, 5, 1), sector5);
  EXPECT_EQ(ReadCd(d, 7, 1), sector7);  // its neighbours read right from the start
}

TEST(MmcDrive, TheCueSheetsTitlesArriveAsCdTextPacksWithTheirCrcs) {
  TempDir dir;
  // This call is needed for the audio data. Its own cue sheet is not used; named.cue lies in the
  // same directory and refers to disc.bin by its bare name.
  testing_support::MakeCdImage(dir.path(), {{true, 20}, {true, 20}});
  const std::filesystem::path cuePath = dir.path() / "named.cue";
  {
    // The stream closes at the end of this block, so the sheet is complete on disk before the
    // drive opens it.
    std::ofstream cue(cuePath);
    cue << "TITLE \"A Long Album Title\"\nPERFORMER \"Band\"\nFILE \"disc.bin\" BINARY\n"
           "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
           "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    PERFORMER \"Guest\"\n"
           "    INDEX 01 00:00:20\n";
  }
  ModelDrive d("audio-cd:" + cuePath.string());
  std::vector<std::uint8_t> toc(2048);
  ScsiReply r =
      d.Do({0x43, 0, 0x05, 0, 0, 0, 0, 0x08, 0, 0}, DataDirection::FromDevice, toc.data(), 2048);
  ASSERT_TRUE(r.Good()) << Sense(r);
  toc.resize(r.transferred);
  // The reply is a 4-byte header and then packs of 18 bytes: 4 of pack header, 12 of text and 2 of
  // CRC.
  ASSERT_EQ((toc.size() - 4) % 18, 0u);
  // The length field does not count its own two bytes.
  EXPECT_EQ(base::GetBE16(toc.data()), toc.size() - 2);
  std::string titles, performers;
  for (std::size_t at = 4; at < toc.size(); at += 18) {
    const std::uint8_t* pack = &toc[at];
    EXPECT_EQ(pack[2], (at - 4) / 18);  // sequence numbers count the packs
    EXPECT_EQ(base::GetBE16(pack + 16), simdrive::CdTextCrc(pack));
    // Any pack type other than 0x80 picks performers here, but the next condition lets only 0x80
    // and 0x81 add text.
    std::string& text = pack[0] == 0x80 ? titles : performers;
    if (pack[0] == 0x80 || pack[0] == 0x81)
      text.append(reinterpret_cast<const char*>(pack + 4), 12);
  }
  // The length is passed because the text contains zero bytes, where a plain literal would stop.
  // 18 + 1 + 3 + 1 + 3 = 26 characters end with the last letter of "Two".
  EXPECT_EQ(titles.substr(0, 26), std::string("A Long Album Title\0One\0Two\0", 26));
  // The two zeros in a row are the end of "Band" and an empty entry for track 1, which names no
  // performer of its own.
  EXPECT_EQ(performers.substr(0, 12), std::string("Band\0\0Guest\0", 12));
  // The title pack that starts inside the album's title says how far into it (12 characters).
  EXPECT_EQ(toc[4 + 18 + 3], 12);
  // This is the pack's track number; 0 stands for the album, whose title is still running when the
  // second pack starts.
  EXPECT_EQ(toc[4 + 18 + 1], 0);
  // The CRC check itself fails on a changed byte.
  toc[4 + 5] ^= 1;
  // One flipped bit in the first pack's text must break the match with its stored CRC, which shows
  // that the comparison in the loop can fail.
  EXPECT_NE(base::GetBE16(&toc[4 + 16]), simdrive::CdTextCrc(&toc[4]));
}

}  // namespace
