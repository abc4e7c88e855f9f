// SPDX-License-Identifier: GPL-3.0-or-later
#include "dvdv/StillPicture.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>

namespace dvdv {
namespace {

// Colours in BT.601 studio range: a dark blue background, near-white text.
constexpr uint8_t kBackgroundY = 41, kBackgroundU = 176, kBackgroundV = 117;
// Chroma of 128 is neutral, so the text has no tint.
constexpr uint8_t kTextY = 225, kTextU = 128, kTextV = 128;
// The title-safe area leaves a tenth of each side to the television's overscan.
constexpr double kSafeMargin = 0.1;
constexpr int kTitlePixels = 44;
constexpr int kLinePixels = 28;
constexpr int kSmallestLinePixels = 18;  // still readable across a room

// Malformed input gives a question mark and decoding goes on, so a damaged name still appears in
// part.
std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits tell how many bytes follow: 0xE2 >> 4 is 14, so two. A continuation
    // byte or an impossible lead gives -1.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    // This also catches a sequence cut off by the end of the string, before the loop below would
    // read past it.
    if (extra < 0 || (extra > 0 && i + extra >= text.size())) {
      out.push_back(U'?');
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload. For E2 80 A6 it is 0x0F, leaving 2, and the two
    // following bytes add six bits each to make 0x2026.
    char32_t cp = extra == 0 ? c : c & (0x3f >> extra);
    bool valid = true;
    for (int k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xc0) != 0x80) valid = false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    out.push_back(valid ? cp : U'?');
    // After a broken sequence only the lead byte is skipped, so C3 41 gives a question mark and
    // then the letter A.
    i += valid ? extra + 1 : 1;
  }
  return out;
}

// The file of the sans-serif face fontconfig prefers (bold when asked).
std::string FindFontFile(bool bold) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return {};
  FcPattern* pattern =
      FcNameParse(reinterpret_cast<const FcChar8*>(bold ? "sans-serif:bold" : "sans-serif"));
  std::string file;
  if (pattern != nullptr) {
    // Fontconfig expects both substitutions before a match: they add the configured aliases and
    // fill in the defaults.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result); match != nullptr) {
      FcChar8* path = nullptr;
      // The path belongs to `match`, so it is copied into `file` before the pattern is destroyed.
      if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
        file = reinterpret_cast<const char*>(path);
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return file;
}

struct FreeTypeLibrary {
  FT_Library library = nullptr;
  ~FreeTypeLibrary() {
    if (library != nullptr) FT_Done_FreeType(library);
  }
};
// A face must go before its library, since FT_Done_FreeType also frees the faces still open.
// RenderStill therefore declares the library first, and destruction runs in reverse order.
struct FreeTypeFace {
  FT_Face face = nullptr;
  ~FreeTypeFace() {
    if (face != nullptr) FT_Done_Face(face);
  }
};

// Coverage of the text drawn so far, 0..255 per luma pixel.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height), alpha_(width * height, 0) {}

  // The advance of `text` at the face's current size, in pixels.
  static int Measure(FT_Face face, const std::u32string& text) {
    int x = 0;
    for (char32_t c : text) {
      // FreeType gives advances in 64ths of a pixel: 832 >> 6 is 13. A character that fails to
      // load adds nothing, as in Draw, so measured and drawn widths agree.
      if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0)
        x += static_cast<int>(face->glyph->advance.x >> 6);
    }
    return x;
  }

  // Draws `text` with its baseline at `baseline`, from `left`, clipped at `right`.
  void Draw(FT_Face face, const std::u32string& text, int left, int baseline, int right) {
    int x = left;
    for (char32_t c : text) {
      if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot g = face->glyph;
      const FT_Bitmap& bitmap = g->bitmap;
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        // bitmap_top counts upwards from the baseline while rows run downwards: with the baseline
        // at 101 and a top of 30, the first row lands on 71.
        const int py = baseline - g->bitmap_top + static_cast<int>(row);
        if (py < 0 || py >= height_) continue;
        for (unsigned col = 0; col < bitmap.width; ++col) {
          const int px = x + g->bitmap_left + static_cast<int>(col);
          if (px < 0 || px >= right || px >= width_) continue;
          uint8_t& a = alpha_[py * width_ + px];
          // The larger coverage is kept where glyphs overlap; a sum could wrap past 255.
          a = std::max(a, bitmap.buffer[row * bitmap.pitch + col]);
        }
      }
      x += static_cast<int>(g->advance.x >> 6);
    }
  }

  Picture ToPicture() const {
    Picture p;
    p.width = width_;
    p.height = height_;
    p.y.resize(width_ * height_);
    auto blend = [](uint8_t from, uint8_t to, int a) {
      // Coverage 0 gives `from` and 255 gives `to` exactly; the 127 rounds to the nearest. For
      // luma, coverage 128 gives 133.
      return static_cast<uint8_t>((from * (255 - a) + to * a + 127) / 255);
    };
    for (int i = 0; i < width_ * height_; ++i) p.y[i] = blend(kBackgroundY, kTextY, alpha_[i]);
    const int cw = width_ / 2, ch = height_ / 2;
    p.u.resize(cw * ch);
    p.v.resize(cw * ch);
    for (int y = 0; y < ch; ++y) {
      for (int x = 0; x < cw; ++x) {
        const int i = 2 * y * width_ + 2 * x;
        // One chroma sample covers two by two luma pixels, so it takes their mean coverage: 255,
        // 255, 0 and 0 give 127.
        const int a = (alpha_[i] + alpha_[i + 1] + alpha_[i + width_] + alpha_[i + width_ + 1]) / 4;
        p.u[y * cw + x] = blend(kBackgroundU, kTextU, a);
        p.v[y * cw + x] = blend(kBackgroundV, kTextV, a);
      }
    }
    return p;
  }

 private:
  int width_, height_;
  std::vector<uint8_t> alpha_;
};

// `text` cut to fit `width` pixels, with an ellipsis where it was cut.
std::u32string Fit(FT_Face face, std::u32string text, int width) {
  // The face's size must be set beforehand, as widths are measured with it. Characters are dropped
  // from the end until text and ellipsis fit together; if even the ellipsis is too wide it is
  // returned alone, and Draw clips it.
  if (Canvas::Measure(face, text) <= width) return text;
  while (!text.empty() && Canvas::Measure(face, text + U"\u2026") > width) text.pop_back();
  return text + U"\u2026";
}

}  // namespace

// Draws the title, chooses the list's layout from the number of lines and the row height alone,
// then cuts each name to the column that results. Text widths play no part in choosing the
// columns.
std::optional<Picture> RenderStill(const StillText& text, const PictureFormat& format,
                                   std::string* error) {
  FreeTypeLibrary ft;
  if (FT_Init_FreeType(&ft.library) != 0) {
    *error = "the font renderer cannot start";
    return std::nullopt;
  }
  FreeTypeFace titleFace, lineFace;
  const std::string boldFile = FindFontFile(true), regularFile = FindFontFile(false);
  if (boldFile.empty() || regularFile.empty() ||
      FT_New_Face(ft.library, boldFile.c_str(), 0, &titleFace.face) != 0 ||
      FT_New_Face(ft.library, regularFile.c_str(), 0, &lineFace.face) != 0) {
    *error = "no font found for the DVD-Video pictures (install fonts-liberation)";
    return std::nullopt;
  }

  Canvas canvas(format.width, format.height);
  // A picture of 720 by 576 leaves 72 to 648 across and 57 to 519 down.
  const int left = static_cast<int>(format.width * kSafeMargin);
  const int right = format.width - left;
  const int top = static_cast<int>(format.height * kSafeMargin);
  const int bottom = format.height - top;

  // A width of 0 means the same as the height. Measuring and drawing both depend on this call.
  FT_Set_Pixel_Sizes(titleFace.face, 0, kTitlePixels);
  const int titleBaseline = top + kTitlePixels;
  canvas.Draw(titleFace.face, Fit(titleFace.face, DecodeUtf8(text.title), right - left), left,
              titleBaseline, right);

  // The list below the title: the fewest columns, then the largest size, that hold it.
  const int listTop = titleBaseline + kTitlePixels / 2;
  const int count = static_cast<int>(text.lines.size());
  int linePixels = kSmallestLinePixels, columns = 1, rows = std::max(count, 1);
  bool fits = false;
  // In a 720 by 576 picture the list has 396 pixels of height. Twelve lines need 420 at size 28
  // but 384 at size 26, so they stay in one column. Nineteen need 418 even at size 18, so they go
  // to two columns of ten rows at size 28.
  for (columns = 1; columns <= 4 && !fits; ++columns) {
    for (linePixels = kLinePixels; linePixels >= kSmallestLinePixels && !fits; linePixels -= 2) {
      rows = (count + columns - 1) / columns;
      fits = listTop + rows * (linePixels * 5 / 4) <= bottom;
    }
  }
  // Both loops step once more after the layout that fits, which is undone here. If none fits, the
  // same steps leave four columns at the smallest size.
  --columns;
  linePixels += 2;
  rows = std::max(rows, 1);
  FT_Set_Pixel_Sizes(lineFace.face, 0, linePixels);
  const int rowPixels = linePixels * 5 / 4;
  const int gap = linePixels;  // between columns, and between a name and its length
  // One gap is added before dividing because there is one gap fewer than columns: 576 pixels in
  // two columns with a gap of 28 give 274 each, and 274 + 28 + 274 is 576.
  const int columnWidth = (right - left + gap) / columns - gap;
  for (int i = 0; i < count; ++i) {
    // Lines run down a column before the next begins: with ten rows, index 12 is the third line of
    // the second column.
    const int column = i / rows, row = i % rows;
    const int x = left + column * (columnWidth + gap);
    const int baseline = listTop + (row + 1) * rowPixels;
    if (baseline > bottom) break;
    const std::u32string length = DecodeUtf8(text.lines[i].length);
    // The length is measured first because the name gets what it leaves: in a column of 274 with a
    // length of 40 and a gap of 28, the name has 206 pixels.
    const int lengthWidth = Canvas::Measure(lineFace.face, length);
    canvas.Draw(lineFace.face,
                Fit(lineFace.face, DecodeUtf8(text.lines[i].text), columnWidth - lengthWidth - gap),
                x, baseline, x + columnWidth);
    canvas.Draw(lineFace.face, length, x + columnWidth - lengthWidth, baseline, x + columnWidth);
  }
  return canvas.ToPicture();
}

}  // namespace dvdv
