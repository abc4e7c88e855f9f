// SPDX-License-Identifier: GPL-3.0-or-later
// A disc's CD-Text read back from its packs: the packs the simulated drives build from a sheet's
// titles (as a pressing carries them) come back with each text at its own track, including
// tracks that have none.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/CdTextPacks.h"
#include "simdrive/CdText.h"

namespace {

struct Named {
  std::string title, performer;
};

struct Case {
  const char* what;
  Named album;
  std::vector<Named> tracks;
};

TEST(CdTextPacks, EachTextComesBackAtItsOwnTrack) {
  const Case cases[] = {
      {"every track named", {"Album", "Band"}, {{"One", ""}, {"Two", "Guest"}, {"Three", ""}}},
      {"the first track unnamed", {"Album", ""}, {{"", ""}, {"Second", ""}}},
      {"a middle track unnamed", {"Album", "Band"}, {{"One", ""}, {"", ""}, {"Three", "Guest"}}},
      {"only the last track named", {"", ""}, {{"", ""}, {"", ""}, {"", "Last"}}},
      // Texts that run across packs of 12 characters, and one that ends at a pack's end.
      {"long texts",
       {"A Rather Long Album Title", "Eleven Char"},
       {{"", ""}, {"Twelve Chars", ""}, {"Another Long Title Here", ""}}},
      {"ISO 8859-1", {"Caf\xE9", ""}, {{"", "Bj\xF6rk"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    simdrive::CueDisc disc;
    disc.title = c.album.title;
    disc.performer = c.album.performer;
    for (std::size_t i = 0; i < c.tracks.size(); ++i) {
      simdrive::CueTrack t;
      t.number = static_cast<std::uint8_t>(i + 1);
      t.title = c.tracks[i].title;
      t.performer = c.tracks[i].performer;
      disc.tracks.push_back(t);
    }
    const std::vector<std::uint8_t> packs = simdrive::CdTextPacks(disc);
    kit::CdText text;
    ASSERT_TRUE(kit::ReadCdTextPacks(packs.data(), packs.size(), &text));
    const auto utf8 = [](const std::string& latin1) {
      std::string out;
      for (const char ch : latin1) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
          out += ch;
        } else {
          out += static_cast<char>(0xC0 | (b >> 6));
          out += static_cast<char>(0x80 | (b & 0x3F));
        }
      }
      return out;
    };
    EXPECT_EQ(text.albumTitle, utf8(c.album.title));
    EXPECT_EQ(text.albumPerformer, utf8(c.album.performer));
    for (std::size_t i = 0; i < c.tracks.size(); ++i) {
      EXPECT_EQ(text.titles[i], utf8(c.tracks[i].title)) << "track " << i + 1;
      EXPECT_EQ(text.performers[i], utf8(c.tracks[i].performer)) << "track " << i + 1;
    }
    EXPECT_EQ(text.titles[c.tracks.size()], "");
  }
}

// One title pack by hand: a TAB repeats the previous track's text; packs of another block and
// a first block of double-byte characters are not read.
TEST(CdTextPacks, TabRepeatsThePreviousTextAndOtherBlocksOrCharacterSetsAreLeft) {
  const auto pack = [](std::uint8_t type, std::uint8_t track, std::uint8_t blockAndFlags,
                       const char(&text)[13]) {
    std::vector<std::uint8_t> p = {type, track, 0, blockAndFlags};
    p.insert(p.end(), text, text + 12);
    p.insert(p.end(), {0, 0});  // CRC, not checked
    return p;
  };
  std::vector<std::uint8_t> packs = pack(0x80, 1, 0, "Same\0\t\0Next\0");
  const std::vector<std::uint8_t> other = pack(0x80, 1, 0x10, "Other\0\0\0\0\0\0\0");
  packs.insert(packs.end(), other.begin(), other.end());
  kit::CdText text;
  ASSERT_TRUE(kit::ReadCdTextPacks(packs.data(), packs.size(), &text));
  EXPECT_EQ(text.titles[0], "Same");
  EXPECT_EQ(text.titles[1], "Same");
  EXPECT_EQ(text.titles[2], "Next");
  const std::vector<std::uint8_t> doubleByte = pack(0x80, 0, 0x80, "\0A\0l\0b\0u\0m\0\0");
  text = kit::CdText{};
  text.albumTitle = "kept";
  EXPECT_FALSE(kit::ReadCdTextPacks(doubleByte.data(), doubleByte.size(), &text));
  EXPECT_EQ(text.albumTitle, "kept");
}

}  // namespace
