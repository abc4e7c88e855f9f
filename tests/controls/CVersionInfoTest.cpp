// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "controls/CVersionInfo.h"
#include "platform/FileVersionInfo.h"
#include "support/ElfFixture.h"

namespace {

// "\StringFileInfo\040904B0\" takes 25 of the 255 characters a query path may have.
const std::string kLongestName(230, 'N');
// One character past the limit: 25 + 231 = 256, so a query for this name has to fail although
// Sample() puts the string into the block.
const std::string kTooLongName(231, 'N');

// Each test writes its programs into dir_ and opens them through CVersionInfo. The process id in
// the directory name keeps test processes running at the same time from deleting each other's
// files in TearDown.
class CVersionInfoTest : public ::testing::Test {
 protected:
  std::filesystem::path dir_ = std::filesystem::temp_directory_path() /
                               ("merivox-versioninfo-" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir_); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Puts the version block for the given contents into an ELF file under dir_ and returns its
  // path. Within one test, different contents need different names.
  std::string ProgramWith(const std::string& name, const platform::VersionBlockContents& contents) {
    const std::string path = (dir_ / name).string();
    testing_support::WriteFile(
        path, testing_support::MakeElfWithSection(platform::kVersionSectionName,
                                                  platform::BuildVersionBlock(contents)));
    return path;
  }

  static platform::VersionBlockContents Sample() {
    platform::VersionBlockContents c;
    c.fixed = platform::MakeFixedVersionInfo(1, 2, 3, 4);
    // At 300 characters this value is longer than the 256-byte buffer used in BufferAndPathLimits,
    // which forces truncation there.
    c.strings = {{"Comments", std::string(300, 'c')},
                 {kLongestName, "longest"},
                 {kTooLongName, "too long"},
                 {"ProductName", "Merivox"}};
    return c;
  }
};

TEST_F(CVersionInfoTest, ReadsFixedBlockAndStringsOfTheFirstTranslation) {
  CVersionInfo info;
  ASSERT_TRUE(info.Open(ProgramWith("p", Sample()).c_str()));
  EXPECT_EQ(info.FixedInfo().productVersionMS, 0x00010002u);
  // The third argument of MakeFixedVersionInfo is expected in the low word and the fourth in the
  // high word, so (1, 2, 3, 4) reads back as 0x00040003.
  EXPECT_EQ(info.FixedInfo().productVersionLS, 0x00040003u);

  char buffer[64];
  ASSERT_TRUE(info.QueryString("ProductName", buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "Merivox");
  EXPECT_TRUE(info.QueryString("ProductName", nullptr, 0));  // existence only

  // Filling the buffer first shows that a failed query zeroes all 64 bytes, not just the first
  // one.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_FALSE(info.QueryString("LegalCopyright", buffer, sizeof buffer));
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '\0'));
  EXPECT_FALSE(info.QueryString(nullptr, buffer, sizeof buffer));
  // Size 0 is accepted only together with a null buffer, as in the existence check above; with a
  // real buffer it is refused.
  EXPECT_FALSE(info.QueryString("ProductName", buffer, 0));
}

TEST_F(CVersionInfoTest, BufferAndPathLimits) {
  CVersionInfo info;
  ASSERT_TRUE(info.Open(ProgramWith("p", Sample()).c_str()));
  char buffer[256];
  ASSERT_TRUE(info.QueryString("Comments", buffer, sizeof buffer));
  // Truncation counts as success: 255 of the 300 characters are kept and the last byte holds the
  // terminator.
  EXPECT_EQ(std::strlen(buffer), 255u);
  char tiny[1];
  EXPECT_TRUE(info.QueryString("Comments", tiny, 1));
  EXPECT_EQ(tiny[0], '\0');

  EXPECT_TRUE(info.QueryString(kLongestName.c_str(), buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "longest");
  EXPECT_FALSE(info.QueryString(kTooLongName.c_str(), buffer, sizeof buffer));
}

TEST_F(CVersionInfoTest, OpenFailsAndLeavesTheReaderEmpty) {
  platform::VersionBlockContents noTable = Sample();
  noTable.translations.clear();
  platform::VersionBlockContents badSignature = Sample();
  badSignature.fixed.signature = 0x12345678;
  const std::string plain = (dir_ / "plain").string();
  // An ELF file whose section has another name, so Open finds no version block in it.
  testing_support::WriteFile(plain, testing_support::MakeElfWithSection(".data", {1, 2, 3, 4}));

  CVersionInfo info;
  ASSERT_TRUE(info.Open(ProgramWith("good", Sample()).c_str()));
  struct Case {
    const char* what;
    std::string path;
  } cases[] = {
      {"program without version block", plain},
      {"no translation table", ProgramWith("notable", noTable)},
      {"bad signature", ProgramWith("badsig", badSignature)},
      {"missing file", (dir_ / "missing").string()},
  };
  for (const Case& c : cases) {
    // Loads good data again before each case; otherwise every case after the first would start
    // from a reader that is already empty, and a failed Open that kept old data would go
    // unnoticed.
    ASSERT_TRUE(info.Open(ProgramWith("good", Sample()).c_str()));
    EXPECT_FALSE(info.Open(c.path.c_str())) << c.what;
    EXPECT_EQ(info.FixedInfo().signature, 0u) << c.what;
    EXPECT_FALSE(info.QueryString("ProductName", nullptr, 0)) << c.what;
  }
  EXPECT_FALSE(info.Open(nullptr));
}

}  // namespace
