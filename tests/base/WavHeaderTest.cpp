// SPDX-License-Identifier: GPL-3.0-or-later
// The canonical WAV header, against bytes written out by hand from the RIFF WAVE layout.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/WavHeader.h"

namespace {

TEST(WavHeaderTest, IsTheCanonicalHeaderOfItsFormat) {
  struct Case {
    const char* what;
    std::uint32_t data_bytes;
    base::WavFormat format;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"three CD sectors of CD audio",
       2352 * 3,
       {},
       {'R',  'I',  'F',  'F',  0xB4, 0x1B, 0x00, 0x00, 'W',  'A',  'V',  'E',  'f',  'm',  't',
        ' ',  0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x44, 0xAC, 0x00, 0x00, 0x10, 0xB1,
        0x02, 0x00, 0x04, 0x00, 0x10, 0x00, 'd',  'a',  't',  'a',  0x90, 0x1B, 0x00, 0x00}},
      // Byte rate and block align follow from the format.
      {"mono 8-bit 22050 Hz, format code 3",
       0,
       {1, 22050, 8, 3},
       {'R',  'I',  'F',  'F',  0x24, 0x00, 0x00, 0x00, 'W',  'A',  'V',  'E',  'f',  'm',  't',
        ' ',  0x10, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x22, 0x56, 0x00, 0x00, 0x22, 0x56,
        0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 'd',  'a',  't',  'a',  0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto h = base::MakeWavHeader(c.data_bytes, c.format);
    EXPECT_EQ(std::vector<std::uint8_t>(h.begin(), h.end()), c.bytes);
  }
}

}  // namespace
