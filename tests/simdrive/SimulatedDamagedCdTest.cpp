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

// The WAV paths `rip` printed, in track order.
std::vector<std::string> RippedFiles(const std::string& out) {
  std::vector<std::string> files;
  for (const auto& line : Lines(out)) {
    const auto tab = line.find('\t');
    if (tab != std::string::npos) files.push_back(line.substr(tab + 1));
  }
  return files;
}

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
constexpr std::uint32_t kDiscSectors = 1801;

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
  const auto files = RippedFiles(rip.out);
  ASSERT_EQ(files.size(), kDisc.size()) << rip.out << rip.err;

  // The whole disc as ripped, track after track, against the image.
  std::vector<std::uint8_t> ripped;
  for (const auto& f : files) {
    const auto bytes = ReadFileBytes(f);
    ASSERT_GE(bytes.size(), kHeader) << f;
    ripped.insert(ripped.end(), bytes.begin() + kHeader, bytes.end());
  }
  const auto disc = BinBytes(cue, 0, kDiscSectors);
  ASSERT_EQ(ripped.size(), disc.size());
  std::vector<std::uint32_t> differing, silent;
  for (std::uint32_t s = 0; s < kDiscSectors; ++s) {
    const auto* a = ripped.data() + s * kSector;
    if (std::memcmp(a, disc.data() + s * kSector, kSector) != 0) differing.push_back(s);
    if (std::all_of(a, a + kSector, [](std::uint8_t b) { return b == 0; })) silent.push_back(s);
  }
  std::vector<std::uint32_t> damaged;
  for (std::uint32_t s = c.first; s <= c.last; ++s) damaged.push_back(s);
  EXPECT_EQ(differing, damaged);
  EXPECT_EQ(silent, damaged);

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
