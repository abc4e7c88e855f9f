// SPDX-License-Identifier: GPL-3.0-or-later
// Reading discs back through simulated drives, as from a real drive's device node: a burn that
// verifies what it wrote, and a disc with an unreadable sector, which is named rather than
// read as silence or as a good disc.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dvda/WavFixture.h"
#include "simdrive/SimRun.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using simdrive_test::Simulated;

TEST(SimulatedReadBack, BurnVerifyReadsTheWrittenDiscBackAndADamagedSectorIsNamed) {
  testing_support::TempDir dir;
  std::vector<std::string> wavs;
  for (int i = 0; i < 2; ++i) {
    wavs.push_back((dir.path() / ("t" + std::to_string(i) + ".wav")).string());
    dvda::test::WriteWav(wavs.back(),
                         dvda::test::PatternAudio(4 * (40000 + 9000 * i), static_cast<uint8_t>(i)));
  }
  const std::string medium = (dir.path() / "medium").string();
  std::vector<std::string> burn = {"burn", "--drive", "0", "--verify", "--group"};
  burn.insert(burn.end(), wavs.begin(), wavs.end());
  auto r = Simulated(dir.path(), {"blank:dvd-r:" + medium}, "merivox-cli", burn);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.err.find("Disc verified: 2 tracks identical to the compilation"), std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("DVD-Audio disc written and verified on /dev/sr0"), std::string::npos)
      << r.out;

  // A sector of the first track's packs that the drive cannot read.
  r = Simulated(dir.path(), {"written:dvd-r:" + medium + ",fault=read-error@420"}, "merivox-cli",
                {"inspect", "--drive", "0"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Problem: ATS_01_1.AOB, sector "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("cannot be read (a damaged or unreadable sector)"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Not consistent"), std::string::npos) << r.out;
}

}  // namespace
