// SPDX-License-Identifier: GPL-3.0-or-later
// merivox-cli rip on simulated discs with unreadable sectors: every rip ends, exactly the
// unreadable sectors are silence, each of them is read a bounded number of times, and a cancel
// ends a rip that is re-reading.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "simdrive/SimRun.h"
#include "support/CdImageFixture.h"
#include "support/CliRun.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using simdrive_test::Lines;
using simdrive_test::Simulated;
using testing_support::BinBytes;
using testing_support::FixtureTrack;
using testing_support::MakeCdImage;
using testing_support::ReadFileBytes;
using testing_support::TempDir;

constexpr std::size_t kHeader = 44;
constexpr std::size_t kSector = 2352;

// How often each sector was asked for on its own (READ CD of one sector), from the drive's log.
std::map<std::uint32_t, int> SingleSectorReads(const std::string& log) {
  std::map<std::uint32_t, int> reads;
  for (const auto& line : Lines(log)) {
    const auto at = line.find(" be ");
    if (at == std::string::npos) continue;
    unsigned b[9] = {};
    if (std::sscanf(line.c_str() + at, " be %x %x %x %x %x %x %x %x %x", &b[0], &b[1], &b[2], &b[3],
                    &b[4], &b[5], &b[6], &b[7], &b[8]) != 9)
      continue;
    const std::uint32_t lba = b[1] << 24 | b[2] << 16 | b[3] << 8 | b[4];
    const std::uint32_t count = b[5] << 16 | b[6] << 8 | b[7];
    if (count == 1) ++reads[lba];
  }
  return reads;
}

// The disc: tracks of 75, 150, 1, 75 and 1500 sectors (sectors 0-74, 75-224, 225, 226-300,
// 301-1800).
const std::vector<FixtureTrack> kDisc = {
    {true, 75}, {true, 150}, {true, 1}, {true, 75}, {true, 1500}};
constexpr std::uint32_t kDisc_sectors = 1801;

// "MM:SS:FF" of a sector.
std::string Msf(std::uint32_t sector) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", sector / 4500, sector / 75 % 60, sector % 75);
  return text;
}

// What the rip must say of each track the damage reaches: its stderr line and its log line.
struct TrackDamage {
  std::uint32_t track, first, last;
};
std::vector<TrackDamage> DamagePerTrack(std::uint32_t first, std::uint32_t last) {
  std::vector<TrackDamage> out;
  std::uint32_t start = 0;
  for (std::uint32_t t = 0; t < kDisc.size(); ++t) {
    const std::uint32_t end = start + kDisc[t].sectors - 1;
    if (first <= end && last >= start)
      out.push_back({t + 1, std::max(first, start), std::min(last, end)});
    start = end + 1;
  }
  return out;
}

struct DamageCase {
  const char* what;
  std::uint32_t first, last;  // the unreadable sectors
};

class SimulatedDamagedCdTest : public ::testing::TestWithParam<DamageCase> {
 protected:
  TempDir dir;
};

TEST_P(SimulatedDamagedCdTest, ExactlyTheUnreadableSectorsAreSilence) {
  const DamageCase& c = GetParam();
  const std::string cue = MakeCdImage(dir.path(), kDisc);
  const std::string fault = ",fault=read-error@" + std::to_string(c.first) +
                            (c.last != c.first ? "-" + std::to_string(c.last) : "");
  auto rip = Simulated(dir.path(), {"audio-cd:" + cue + fault}, "merivox-cli",
                       {"rip", "--drive", "0", "--output", (dir.path() / "wav").string()});
  ASSERT_NE(rip.status, -1) << "the rip did not end";
  EXPECT_EQ(rip.status, 3) << rip.err;
  const auto files = simdrive_test::RippedFiles(rip.out);
  ASSERT_EQ(files.size(), kDisc.size()) << rip.out << rip.err;

  // The whole disc as ripped, track after track, against the image.
  std::vector<std::uint8_t> ripped;
  for (const auto& f : files) {
    const auto bytes = ReadFileBytes(f);
    ASSERT_GE(bytes.size(), kHeader) << f;
    ripped.insert(ripped.end(), bytes.begin() + kHeader, bytes.end());
  }
  const auto disc = BinBytes(cue, 0, kDisc_sectors);
  ASSERT_EQ(ripped.size(), disc.size());
  std::vector<std::uint32_t> differing, silent;
  for (std::uint32_t s = 0; s < kDisc_sectors; ++s) {
    const auto* a = ripped.data() + s * kSector;
    if (std::memcmp(a, disc.data() + s * kSector, kSector) != 0) differing.push_back(s);
    if (std::all_of(a, a + kSector, [](std::uint8_t b) { return b == 0; })) silent.push_back(s);
  }
  std::vector<std::uint32_t> damaged;
  for (std::uint32_t s = c.first; s <= c.last; ++s) damaged.push_back(s);
  EXPECT_EQ(differing, damaged);
  EXPECT_EQ(silent, damaged);

  // One line per damaged track on standard error, and the same figures in the log.
  const std::string log = testing_support::ReadText(dir.path() / "wav" / "rip.log");
  for (const auto& d : DamagePerTrack(c.first, c.last)) {
    SCOPED_TRACE(d.track);
    const std::uint32_t n = d.last - d.first + 1;
    const std::string at = Msf(d.first) + (n > 1 ? "-" + Msf(d.last) : "");
    EXPECT_NE(rip.err.find("track " + std::to_string(d.track) + ": " + std::to_string(n) +
                           (n > 1 ? " sectors" : " sector") + " unreadable at " + at +
                           ", replaced by silence\n"),
              std::string::npos)
        << rip.err;
    EXPECT_NE(
        log.find("  Silenced sectors: " + std::to_string(n) + " at " + at + " (" +
                 std::to_string(d.first) + (n > 1 ? "-" + std::to_string(d.last) : "") + ")\n"),
        std::string::npos)
        << log;
  }
  std::size_t damageLines = 0;
  for (const auto& line : Lines(rip.err))
    damageLines += line.find("unreadable at") != std::string::npos;
  EXPECT_EQ(damageLines, DamagePerTrack(c.first, c.last).size()) << rip.err;

  // Each unreadable sector costs at most its ten reads, however many tracks' readers come by
  // it (paranoia's overlap checks reach far into the neighbours).
  for (const auto& [sector, reads] : SingleSectorReads(rip.log)) {
    EXPECT_LE(reads, 10) << "sector " << sector;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Damage, SimulatedDamagedCdTest,
    ::testing::Values(DamageCase{"DiscFirstSector", 0, 0}, DamageCase{"TrackFirstSector", 75, 75},
                      DamageCase{"WholeTrack", 75, 224}, DamageCase{"OneSectorTrack", 225, 225},
                      DamageCase{"AcrossTrackBoundaries", 220, 230},
                      DamageCase{"DiscLastSector", 1800, 1800},
                      DamageCase{"LongStretch", 400, 1399}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.what; });

// The whole disc as the rip wrote it, track after track.
std::vector<std::uint8_t> RippedDisc(const std::vector<std::string>& files) {
  std::vector<std::uint8_t> disc;
  for (const auto& f : files) {
    const auto bytes = ReadFileBytes(f);
    if (bytes.size() >= kHeader) disc.insert(disc.end(), bytes.begin() + kHeader, bytes.end());
  }
  return disc;
}

TEST(SimulatedCdRip, ACleanRipIsQuietAndItsLogsAreNeverReplacedAndNameTheDisc) {
  TempDir dir;
  const std::string cue = MakeCdImage(dir.path(), {{true, 75}, {true, 40}});
  {
    // The disc's CD-Text, from its sheet's TITLE and PERFORMER lines; the first track has no
    // title, and the second keeps its own.
    std::string sheet = testing_support::ReadText(cue);
    sheet.insert(0, "TITLE \"Clean Album\"\nPERFORMER \"Someone\"\n");
    sheet.insert(sheet.find("TRACK 02 AUDIO\n") + 15, "    TITLE \"Second\"\n");
    std::ofstream(cue) << sheet;
  }
  const fs::path wav = dir.path() / "wav";
  auto first = Simulated(dir.path(), {"audio-cd:" + cue}, "merivox-cli",
                         {"rip", "--drive", "0", "--output", wav.string()});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err.find("unreadable"), std::string::npos) << first.err;
  const std::string log = testing_support::ReadText(wav / "rip.log");
  EXPECT_NE(log.find("  Silenced sectors: none\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Read exactly: 2 of 2"), std::string::npos) << log;
  EXPECT_NE(log.find("  Title: Clean Album\n  Performer: Someone\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\nTrack 01\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("\nTrack 01\n  Title"), std::string::npos) << "the first track has no title";
  EXPECT_NE(log.find("Track 02\n  Title: Second\n"), std::string::npos) << log;

  auto second = Simulated(dir.path(), {"audio-cd:" + cue}, "merivox-cli",
                          {"rip", "--drive", "0", "--output", wav.string()});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(testing_support::ReadText(wav / "rip.log"), log);
  EXPECT_TRUE(fs::exists(wav / "rip-2.log"));

  const fs::path named = dir.path() / "named.log";
  auto third =
      Simulated(dir.path(), {"audio-cd:" + cue}, "merivox-cli",
                {"rip", "--drive", "0", "--output", wav.string(), "--log", named.string()});
  ASSERT_EQ(third.status, 0) << third.err;
  EXPECT_TRUE(fs::exists(named));
  EXPECT_FALSE(fs::exists(wav / "rip-3.log"));
}

TEST(SimulatedCdRip, TheReadOffsetIsCorrectedSampleExactly) {
  const std::vector<FixtureTrack> tracks = {{true, 75}, {true, 40}, {true, 30}};
  constexpr std::uint32_t kSectors = 145;
  for (const int offset : {6, -30, 667}) {
    SCOPED_TRACE(offset);
    TempDir dir;
    const std::string cue = MakeCdImage(dir.path(), tracks);
    const fs::path wav = dir.path() / "wav";
    auto rip = Simulated(dir.path(), {"audio-cd:" + cue + ",offset=" + std::to_string(offset)},
                         "merivox-cli",
                         {"rip", "--drive", "0", "--output", wav.string(), "--read-offset",
                          (offset > 0 ? "+" : "") + std::to_string(offset)});
    ASSERT_EQ(rip.status, 0) << rip.err;
    // The disc's samples exactly, but those the drive cannot deliver (the last `offset` ones
    // with a drive that delivers late, the first ones with one that delivers early) are zero.
    auto expected = BinBytes(cue, 0, kSectors);
    const std::size_t missing = static_cast<std::size_t>(std::abs(offset)) * 4;
    if (offset > 0)
      std::fill(expected.end() - static_cast<std::ptrdiff_t>(missing), expected.end(), 0);
    else
      std::fill(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(missing), 0);
    const auto ripped = RippedDisc(simdrive_test::RippedFiles(rip.out));
    ASSERT_EQ(ripped.size(), expected.size());
    EXPECT_TRUE(ripped == expected);
    const std::string log = testing_support::ReadText(wav / "rip.log");
    EXPECT_NE(log.find("Samples the drive cannot deliver (zero): " +
                       (offset > 0 ? "0 at the start, " + std::to_string(offset) + " at the end"
                                   : std::to_string(-offset) + " at the start, 0 at the end")),
              std::string::npos)
        << log;
  }
}

// Sectors that read back wrong the first K times (without an error): test and copy reads the
// track again when its two copies differ, keeps the third when it matches one of them, and
// calls the track unstable when none match.
TEST(SimulatedCdRip, TestAndCopyReadsAgainWhenTheCopiesDifferAndNamesAnUnstableTrack) {
  struct {
    int reads;           // K: the wrong reads of each flaky sector
    int status;          // the rip's exit status
    std::size_t copies;  // CRCs in the log
    bool exact;          // the kept copy is the disc's
  } cases[] = {{20, 0, 3, true}, {60, 3, 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reads);
    TempDir dir;
    const std::string cue = MakeCdImage(dir.path(), {{true, 75}, {true, 450}});
    const fs::path wav = dir.path() / "wav";
    auto rip = Simulated(
        dir.path(), {"audio-cd:" + cue + ",fault=flaky@175-179:" + std::to_string(c.reads)},
        "merivox-cli",
        {"rip", "--drive", "0", "--tracks", "2", "--test-and-copy", "--output", wav.string()});
    EXPECT_EQ(rip.status, c.status) << rip.err;
    const auto files = simdrive_test::RippedFiles(rip.out);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(RippedDisc(files) == BinBytes(cue, 75, 450), c.exact);
    const std::string log = testing_support::ReadText(wav / "rip.log");
    const auto at = log.find("  Copy CRCs: ");
    ASSERT_NE(at, std::string::npos) << log;
    const std::string line = log.substr(at, log.find('\n', at) - at);
    EXPECT_EQ(static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')) + 1, c.copies)
        << line;
    EXPECT_EQ(line.find("(unstable)") != std::string::npos, !c.exact) << line;
    EXPECT_EQ(rip.err.find("track 2: unstable") != std::string::npos, !c.exact) << rip.err;
  }
}

// Sectors the drive reads wrong (without an error) before it reads them right: paranoia settles
// them silently, the track is exact, and the log counts exactly those sectors as read more than
// once; the clean track counts none.
TEST(SimulatedCdRip, SectorsThatReadWrongBeforeRightAreCountedAsReadMoreThanOnce) {
  struct {
    std::string faults;
    std::size_t second;  // re-read sectors the log gives track 2
  } cases[] = {
      {",fault=flaky@300-304:1", 5}, {",fault=flaky@100-100:3,fault=flaky@520-524:2", 6}, {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faults);
    TempDir dir;
    const std::string cue = MakeCdImage(dir.path(), {{true, 75}, {true, 450}});
    const fs::path wav = dir.path() / "wav";
    auto rip = Simulated(dir.path(), {"audio-cd:" + cue + c.faults}, "merivox-cli",
                         {"rip", "--drive", "0", "--output", wav.string()});
    ASSERT_EQ(rip.status, 0) << rip.err;
    EXPECT_EQ(RippedDisc(simdrive_test::RippedFiles(rip.out)), BinBytes(cue, 0, 525));
    const std::string log = testing_support::ReadText(wav / "rip.log");
    const auto second = log.find("\nTrack 02\n");
    ASSERT_NE(second, std::string::npos) << log;
    // The count the first "Sectors read more than once" line after `from` gives.
    const auto count = [&log](std::size_t from) {
      const std::string name = "  Sectors read more than once: ";
      const std::size_t at = log.find(name, from) + name.size();
      return log.substr(at, log.find('\n', at) - at);
    };
    EXPECT_EQ(count(0), "0") << log;
    EXPECT_EQ(count(second), std::to_string(c.second)) << log;
  }
}

// The budgets as options: fewer reads of each unreadable sector, or no time for re-reads at
// all (each unreadable sector is then read once on its own).
TEST(SimulatedCdRip, TheRetryBudgetsAreOptions) {
  struct {
    std::vector<std::string> options;
    int reads;  // at most, of each unreadable sector on its own
  } cases[] = {{{"--sector-reads", "3"}, 3}, {{"--track-retry-seconds", "0"}, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[0]);
    TempDir dir;
    const std::string cue = MakeCdImage(dir.path(), {{true, 75}, {true, 150}});
    std::vector<std::string> args = {"rip", "--drive", "0", "--output",
                                     (dir.path() / "wav").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto rip = Simulated(dir.path(), {"audio-cd:" + cue + ",fault=read-error@100-119"},
                         "merivox-cli", args);
    EXPECT_EQ(rip.status, 3) << rip.err;
    const auto reads = SingleSectorReads(rip.log);
    for (std::uint32_t s = 100; s <= 119; ++s) {
      const auto it = reads.find(s);
      ASSERT_NE(it, reads.end()) << s;
      EXPECT_LE(it->second, c.reads) << s;
    }
    EXPECT_EQ(reads.at(100), c.reads);
  }
}

// The pid of the program merivox-simdrive runs (its only child).
pid_t ChildOf(pid_t parent) {
  const std::string text = testing_support::ReadText("/proc/" + std::to_string(parent) + "/task/" +
                                                     std::to_string(parent) + "/children");
  return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
}

TEST(SimulatedDamagedCdCancel, EachSignalEndsARipThatIsReReadingWithinTwoSeconds) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    TempDir dir;
    const std::string cue = MakeCdImage(dir.path(), {{true, 75}, {true, 3000}});
    // Every command takes 5 ms: track 2's 3000 unreadable sectors would take minutes.
    const std::string drive = "audio-cd:" + cue + ",fault=read-error@75-3074,fault=slow=5";
    const fs::path wav = dir.path() / "wav";
    std::vector<std::string> command{testing_support::CliPath(),
                                     "rip",
                                     "--drive",
                                     "0",
                                     "--tracks",
                                     "2",
                                     "--output",
                                     wav.string()};
    const pid_t tool = testing_support::StartProgram(
        dir.path(), command,
        {.wrapper = simdrive_test::UnderSimulatedDrives({drive}, dir.path() / "log")});
    ASSERT_GT(tool, 0);
    // Until the re-reads of track 2 have begun.
    bool retrying = false;
    for (int i = 0; i < 200 && !retrying; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      retrying = SingleSectorReads(testing_support::ReadText(dir.path() / "log"))[75] >= 2;
    }
    ASSERT_TRUE(retrying);
    const pid_t cli = ChildOf(tool);
    ASSERT_GT(cli, 0);
    const auto sent = std::chrono::steady_clock::now();
    ::kill(cli, signal);
    const auto r = testing_support::FinishProgram(dir.path(), tool);
    const auto took = std::chrono::steady_clock::now() - sent;
    EXPECT_LT(took, std::chrono::seconds(2));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("rip cancelled"), std::string::npos) << r.err;
    // No file of the rip stays.
    std::size_t left = 0;
    for (const auto& e : fs::directory_iterator(wav)) left += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(left, 0u);
  }
}

}  // namespace
