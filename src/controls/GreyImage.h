// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Greying of button images: the washed-out copy a disabled button shows. Every colour is first
// lightened (moved toward a light grey) and then weighted into one grey level, so black stays
// black and every other colour becomes a light grey between 82 and 241.

#include <QImage>
#include <array>
#include <cstdint>

namespace controls {

// T[i] for i = 0..255: v = min(i + 25, 255), then v moved 5/16 of the way toward 209
// (truncated toward zero). T[0] = 82, T[128] = 170, T[184] = 209, T[230..255] = 241.
constexpr std::array<std::uint8_t, 256> MakeLightenTable() {
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const int v = i + 25 < 255 ? i + 25 : 255;
    table[i] = static_cast<std::uint8_t>(v + (209 - v) * 40 / 128);
  }
  return table;
}
inline constexpr std::array<std::uint8_t, 256> kLightenTable = MakeLightenTable();

// 0 for black; otherwise (T[blue] * 11 + T[green] * 59 + T[red] * 30) / 100.
// White gives 241, pure red 129, pure blue 99.
unsigned GreyLevel(unsigned blue, unsigned green, unsigned red);

// The 5-bit form used for 16-bit (5-5-5) pixels: each 5-bit component is looked up in the table
// as it stands (index 0..31), weighted as above, and the 8-bit level that results is scaled to
// 5 bits with rounding (level * 31 / 255). The table gives 82..103 for such indexes, so a
// 16-bit image greys to an even dark grey (5-bit levels 10 to 13); black stays 0.
unsigned GreyLevel5(unsigned blue5, unsigned green5, unsigned red5);

// A grey copy of the image, by its pixel depth:
// - indexed images (1-bit, 8-bit and so a 4-bit source read as 8-bit): only the colour table
//   changes; every entry becomes (g, g, g) and keeps its alpha, pixels are untouched;
// - 16-bit 5-5-5 (and 5-6-5) pixels: GreyLevel5 written into all components;
// - 24- and 32-bit pixels: GreyLevel written into red, green and blue; the fourth byte (alpha
//   or padding) is kept. A premultiplied image is greyed as plain ARGB, so a half transparent
//   pixel stays a valid colour;
// - any other format: the image itself is returned (it shares its data with the source).
QImage MakeGreyBitmap(const QImage& source);

}  // namespace controls
