// SPDX-License-Identifier: GPL-3.0-or-later
// The drive model on its own: what SPEC accepts, and the MMC rules a program can only see
// as a failed burn (where a write-once medium takes writes, what it reports per state).

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/ByteOrder.h"
#include "simdrive/DriveSpec.h"
#include "simdrive/MmcDrive.h"
#include "simdrive/SimRun.h"
#include "support/TempDir.h"

namespace {

using simdrive::DataDirection;
using simdrive::ScsiReply;
using testing_support::TempDir;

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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    auto spec = simdrive::ParseDriveSpec(c.text, &error);
    EXPECT_EQ(spec.has_value(), c.ok) << error;
    if (!c.ok) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  std::string error;
  EXPECT_EQ(simdrive::ParseDriveSpec("blank:dvd-r:/x/a,b.iso", &error)->file, "/x/a,b.iso");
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
    std::vector<std::uint8_t> data(sectors * 2048u, 0x5A);
    return Do({0x2A, 0, static_cast<std::uint8_t>(lba >> 24), static_cast<std::uint8_t>(lba >> 16),
               static_cast<std::uint8_t>(lba >> 8), static_cast<std::uint8_t>(lba), 0,
               static_cast<std::uint8_t>(sectors >> 8), static_cast<std::uint8_t>(sectors), 0},
              DataDirection::ToDevice, data.data(), static_cast<std::uint32_t>(data.size()));
  }
  // READ TRACK INFORMATION of the invisible track: {NWA valid, NWA, free blocks}.
  std::vector<std::uint32_t> InvisibleTrack() {
    std::uint8_t d[48] = {};
    ScsiReply r = Do({0x52, 0x01, 0, 0, 0, 0xFF, 0, 0, 48, 0}, DataDirection::FromDevice, d, 48);
    if (!r.Good()) return {};
    return {d[7] & 1u, base::GetBE32(d + 12), base::GetBE32(d + 16)};
  }
  std::uint8_t DiscStatusByte() {
    std::uint8_t d[34] = {};
    EXPECT_TRUE(Do({0x51, 0, 0, 0, 0, 0, 0, 0, 34, 0}, DataDirection::FromDevice, d, 34).Good());
    return d[2];
  }

  simdrive::CommandLog log;
  simdrive::DriveState state;
  std::unique_ptr<simdrive::MmcDrive> drive;
};

std::string Sense(const ScsiReply& r) {
  char text[16];
  std::snprintf(text, sizeof text, "%X/%02X/%02X", r.key, r.asc, r.ascq);
  return text;
}

TEST(MmcDrive, CommandsItDoesNotModelAreRefusedAndLogged) {
  TempDir dir;
  const std::string log = (dir.path() / "log").string();
  {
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
  for (const Case c : {Case{"dvd-r", 2298496}, Case{"dvd-r-dl", 4171712}, Case{"dvd+r", 2295104},
                       Case{"cd-r", 359849}}) {
    SCOPED_TRACE(c.profile);
    ModelDrive d(std::string("blank:") + c.profile + ":" + (dir.path() / c.profile).string());
    EXPECT_EQ(d.InvisibleTrack(), (std::vector<std::uint32_t>{1, 0, c.sectors}));
    EXPECT_EQ(d.DiscStatusByte() & 0x03, 0);  // empty
  }
}

TEST(MmcDrive, WriteOnceDvdTakesWholeBlocksAtTheNextWritableAddressUntilFinalized) {
  TempDir dir;
  ModelDrive d("blank:dvd-r:" + (dir.path() / "medium").string());
  EXPECT_EQ(Sense(d.Write(16, 16)), "5/21/02");  // not at the next writable address
  EXPECT_EQ(Sense(d.Write(0, 8)), "5/24/00");    // half a 32 KiB block
  ASSERT_TRUE(d.Write(0, 32).Good());
  EXPECT_EQ(d.InvisibleTrack(), (std::vector<std::uint32_t>{1, 32, 2298496 - 32}));
  EXPECT_EQ(d.DiscStatusByte() & 0x03, 1);      // incomplete
  EXPECT_EQ(Sense(d.Write(0, 16)), "5/21/02");  // written sectors are not written again
  ASSERT_TRUE(d.Do({0x5B, 0, 0x01, 0, 0, 0, 0, 0, 0, 0}).Good());  // close the track
  ASSERT_TRUE(d.Do({0x5B, 0, 0x02, 0, 0, 0, 0, 0, 0, 0}).Good());  // close session: final
  EXPECT_EQ(d.DiscStatusByte() & 0x03, 2);                         // complete
  EXPECT_TRUE(d.InvisibleTrack().empty());
  EXPECT_EQ(Sense(d.Write(32, 16)), "5/21/02");
}

TEST(MmcDrive, UnitAttentionEndsTheFirstCommandThatCanReportIt) {
  TempDir dir;
  ModelDrive d("blank:dvd-r:" + (dir.path() / "medium").string() + ",fault=unit-attention");
  std::uint8_t inquiry[36] = {};
  ASSERT_TRUE(d.Do({0x12, 0, 0, 0, 36, 0}, DataDirection::FromDevice, inquiry, 36).Good());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(inquiry + 8), 28), "MERIVOX SIMULATED DRIVE 1.0 ");
  EXPECT_EQ(Sense(d.Do({0x00, 0, 0, 0, 0, 0})), "6/29/00");
  EXPECT_TRUE(d.Do({0x00, 0, 0, 0, 0, 0}).Good());
}

}  // namespace
