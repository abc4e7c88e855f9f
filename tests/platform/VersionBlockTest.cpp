// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/FileVersionInfo.h"
#include "platform/Utf16.h"
#include "platform/VersionBlock.h"
#include "support/ElfFixture.h"

namespace {

using platform::QueryVersionValue;

// A block with two translations and text outside ASCII. The note sign lies beyond 16 bits, so in
// UTF-16 it takes a surrogate pair.
std::vector<uint8_t> SampleBlock() {
  platform::VersionBlockContents contents;
  contents.fixed = platform::MakeFixedVersionInfo(2, 7, 3, 41);
  contents.translations = {platform::kEnglishUnicode, platform::MakeTranslation(0x0407, 1252)};
  contents.strings = {{"ProductName", "Merivox"},
                      {"Comments", "Build of 2026-12-18 \xC3\xA9\xF0\x9F\x8E\xB5"}};
  return platform::BuildVersionBlock(contents);
}

TEST(VersionBlock, RoundTripsFixedBlockTranslationsAndStrings) {
  const std::vector<uint8_t> block = SampleBlock();
  ASSERT_FALSE(block.empty());
  EXPECT_EQ(block.size() % 4, 0u);
  // The block opens with its own length as a 16-bit little-endian number, which must cover the
  // whole block.
  EXPECT_EQ(block[0] | (block[1] << 8), static_cast<int>(block.size()));  // root length

  auto root = QueryVersionValue(block, "\\");
  ASSERT_TRUE(root);
  auto fixed = platform::ReadFixedVersionInfo(root->bytes);
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->signature, platform::kFixedVersionSignature);
  // Major version in the high word, minor in the low: 2 and 7.
  EXPECT_EQ(fixed->productVersionMS, 0x00020007u);
  EXPECT_EQ(fixed->productVersionLS, (41u << 16) | 3u);  // build in the high word

  auto translation = QueryVersionValue(block, "\\VarFileInfo\\Translation");
  ASSERT_TRUE(translation);
  // Two translations of four bytes each: a 16-bit language, then a 16-bit code page.
  ASSERT_EQ(translation->bytes.size(), 8u);
  EXPECT_FALSE(translation->text);
  // Language 0409 and code page 04B0 together spell the string table's key, 040904B0, used in the
  // paths below.
  EXPECT_EQ(translation->bytes[0] | (translation->bytes[1] << 8), 0x0409);
  EXPECT_EQ(translation->bytes[2] | (translation->bytes[3] << 8), 0x04B0);

  auto comments = QueryVersionValue(block, "\\StringFileInfo\\040904B0\\Comments");
  ASSERT_TRUE(comments);
  EXPECT_TRUE(comments->text);
  EXPECT_EQ(platform::VersionTextToUtf8(*comments), "Build of 2026-12-18 \xC3\xA9\xF0\x9F\x8E\xB5");
  // Keys compare without regard to case; the table is keyed by the first translation only.
  EXPECT_TRUE(QueryVersionValue(block, "\\stringfileinfo\\040904b0\\PRODUCTNAME"));
  // 040704E4 is the second translation (1252 is hexadecimal 04E4). It is listed under Translation
  // but has no string table of its own.
  EXPECT_FALSE(QueryVersionValue(block, "\\StringFileInfo\\040704E4\\ProductName"));
  EXPECT_FALSE(QueryVersionValue(block, "\\StringFileInfo\\040904B0\\Missing"));
  // Comments is a value with nothing beneath it, so a longer path must fail rather than return the
  // value itself.
  EXPECT_FALSE(QueryVersionValue(block, "\\StringFileInfo\\040904B0\\Comments\\Deeper"));
}

// Damages the block in two ways: cut at every length short of the full one, where each lookup must
// fail, and with one byte inverted at a time, where a lookup may still succeed but only with a
// value inside the buffer.
TEST(VersionBlock, EveryTruncationOrCorruptionIsRejectedWithoutReadingOutside) {
  const std::vector<uint8_t> block = SampleBlock();
  const char* paths[] = {"\\", "\\VarFileInfo\\Translation",
                         "\\StringFileInfo\\040904B0\\Comments"};
  for (size_t n = 0; n < block.size(); ++n) {
    // A shorter buffer with the original root length: the root no longer fits.
    std::vector<uint8_t> cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    for (const char* path : paths) EXPECT_FALSE(QueryVersionValue(cut, path)) << n << ' ' << path;
  }
  for (size_t at = 0; at < block.size(); ++at) {
    // Every byte flipped in turn: whatever comes back lies inside the block (the sanitizer
    // build catches any read outside it).
    std::vector<uint8_t> bad = block;
    bad[at] ^= 0xFF;
    for (const char* path : paths) {
      // No result is fine too. A flipped byte in a text, for one, leaves the structure whole, so
      // success alone is not an error.
      if (auto v = QueryVersionValue(bad, path)) {
        EXPECT_GE(v->bytes.data(), bad.data());
        EXPECT_LE(v->bytes.data() + v->bytes.size(), bad.data() + bad.size());
      }
    }
  }
}

TEST(VersionBlock, TooLongForSixteenBitLengthsGivesNoBlock) {
  platform::VersionBlockContents contents;
  // 40000 characters take 80000 bytes in UTF-16, more than the 65535 a 16-bit length can state.
  // The builder returns an empty block instead of a wrapped length.
  contents.strings = {{"Comments", std::string(40000, 'x')}};
  EXPECT_TRUE(platform::BuildVersionBlock(contents).empty());
}

// The string has 8 bytes, and a cut may fall only after byte 0, 1, 2, 4 or 8. A limit of 3 falls
// inside the two-byte é and goes back to 2; limits 5 and 7 fall inside the four-byte note and go
// back to 4; a limit past the end gives the whole length.
TEST(Utf8Prefix, NeverCutsACharacter) {
  const std::string s = "ab\xC3\xA9\xF0\x9F\x8E\xB5";  // a b é 🎵
  struct Case {
    size_t max;
    size_t expected;
  } cases[] = {{0, 0}, {2, 2}, {3, 2}, {4, 4}, {5, 4}, {7, 4}, {8, 8}, {100, 8}};
  for (auto c : cases) EXPECT_EQ(platform::Utf8PrefixLength(s, c.max), c.expected) << c.max;
}

class FileVersionInfoTest : public ::testing::Test {
 protected:
  // The process id in the name keeps test programs running at once from deleting each other's
  // files.
  std::filesystem::path dir_ = std::filesystem::temp_directory_path() /
                               ("merivox-version-test-" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir_); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
};

TEST_F(FileVersionInfoTest, FindsTheSectionOnlyWhereItIs) {
  const std::vector<uint8_t> block = SampleBlock();
  const std::string with = (dir_ / "with").string();
  testing_support::WriteFile(
      with, testing_support::MakeElfWithSection(platform::kVersionSectionName, block));
  // Holds only if a block was found and equals the one put in, byte for byte.
  EXPECT_EQ(platform::ReadFileVersionBlock(with), block);

  const std::string other = (dir_ / "other").string();
  // The same bytes under another section name: the section is found by its name, not by what it
  // contains.
  testing_support::WriteFile(other, testing_support::MakeElfWithSection(".data", block));
  EXPECT_FALSE(platform::ReadFileVersionBlock(other));

  const std::string text = (dir_ / "text").string();
  // A file that is not ELF, a missing one and a directory all give an empty result, with no
  // exception to catch.
  testing_support::WriteFile(text, {'h', 'e', 'l', 'l', 'o'});
  EXPECT_FALSE(platform::ReadFileVersionBlock(text));
  EXPECT_FALSE(platform::ReadFileVersionBlock((dir_ / "missing").string()));
  EXPECT_FALSE(platform::ReadFileVersionBlock(dir_.string()));  // a directory
}

TEST_F(FileVersionInfoTest, TruncatedElfFilesAreRejected) {
  const std::vector<uint8_t> elf =
      testing_support::MakeElfWithSection(platform::kVersionSectionName, SampleBlock());
  // Every seventh length, from the empty file up, is enough to cut through the different parts of
  // the file while keeping the test short.
  for (size_t n = 0; n < elf.size(); n += 7) {
    std::vector<uint8_t> cut(elf.begin(), elf.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(platform::FindVersionSection(cut)) << n;
  }
}

// Checks a built program rather than a fixture, so it needs MERIVOX_BIN_DIR to name the directory
// holding merivox-cli; without the variable the test fails rather than being skipped.
TEST(ProgramFiles, CarryTheBuildsVersionBlock) {
  const char* bin = std::getenv("MERIVOX_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  auto block = platform::ReadFileVersionBlock(std::string(bin) + "/merivox-cli");
  ASSERT_TRUE(block) << "merivox-cli has no version section";
  auto fixed = platform::ReadFixedVersionInfo(QueryVersionValue(*block, "\\")->bytes);
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->signature, platform::kFixedVersionSignature);
  auto comments = QueryVersionValue(*block, "\\StringFileInfo\\040904B0\\Comments");
  ASSERT_TRUE(comments);
  const std::string date = platform::VersionTextToUtf8(*comments);
  EXPECT_EQ(date.size(), 10u) << date;  // YYYY-MM-DD
  // The running test program links no block.
  EXPECT_FALSE(platform::ReadFileVersionBlock(platform::ModuleFileName()));
}

}  // namespace
