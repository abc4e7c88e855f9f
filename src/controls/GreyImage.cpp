// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/GreyImage.h"

namespace controls {

// Black is tested before the lookup because the table turns index 0 into 82, so black would
// otherwise come out as dark grey.
unsigned GreyLevel(unsigned blue, unsigned green, unsigned red) {
  if (blue == 0 && green == 0 && red == 0) return 0;
  const auto& t = kLightenTable;
  // The weights add up to 100, so the result stays within the table's own range and fits a byte:
  // 128 in all three components looks up 170 and gives 170.
  return (t[blue & 0xff] * 11u + t[green & 0xff] * 59u + t[red & 0xff] * 30u) / 100u;
}

unsigned GreyLevel5(unsigned blue5, unsigned green5, unsigned red5) {
  const unsigned level = GreyLevel(blue5 & 31, green5 & 31, red5 & 31);
  // Adding 127, about half the divisor, rounds to the nearest level: 103 gives (3193 + 127) / 255
  // = 13, and 0 still gives 0.
  return (level * 31 + 127) / 255;
}

namespace {

void GreyColourTable(QImage& image) {
  QList<QRgb> table = image.colorTable();
  for (QRgb& entry : table) {
    // Opaque black, 0xff000000, does not match here, but GreyLevel returns 0 for it and it keeps
    // its alpha.
    if (entry == 0) continue;  // an entry that is zero as a whole stays zero
    const unsigned g = GreyLevel(qBlue(entry), qGreen(entry), qRed(entry));
    entry = qRgba(g, g, g, qAlpha(entry));
  }
  // colorTable() hands out a copy, so the greyed entries take effect only once they are set back.
  image.setColorTable(table);
}

void Grey555(QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<quint16*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const quint16 p = line[x];
      const unsigned g = GreyLevel5(p & 31, (p >> 5) & 31, (p >> 10) & 31);
      // Blue sits in the low five bits and red in bits 10 to 14; bit 15 is written as 0.
      line[x] = static_cast<quint16>(g | g << 5 | g << 10);
    }
  }
}

void Grey565(QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<quint16*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const quint16 p = line[x];
      // the 6-bit green is read by its upper five bits and written back widened
      const unsigned g = GreyLevel5(p & 31, (p >> 6) & 31, (p >> 11) & 31);
      // Repeating the top bit below the doubled value maps 0 to 0 and 31 to 63, the full 6-bit
      // range; 13 becomes 26.
      const unsigned g6 = (g << 1) | (g >> 4);
      line[x] = static_cast<quint16>(g | g6 << 5 | g << 11);
    }
  }
}

// 24-bit pixels, red at redOffset and blue at 2 - redOffset within each three bytes.
void Grey24(QImage& image, int redOffset) {
  const int blueOffset = 2 - redOffset;
  for (int y = 0; y < image.height(); ++y) {
    uchar* p = image.scanLine(y);
    // The pointer is fetched anew for each row, because rows may end in padding that stepping by 3
    // would not skip.
    for (int x = 0; x < image.width(); ++x, p += 3) {
      const auto g = static_cast<uchar>(GreyLevel(p[blueOffset], p[1], p[redOffset]));
      p[0] = p[1] = p[2] = g;
    }
  }
}

void Grey32(QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = line[x];
      const unsigned g = GreyLevel(qBlue(p), qGreen(p), qRed(p));
      line[x] = qRgba(g, g, g, qAlpha(p));
    }
  }
}

}  // namespace

QImage MakeGreyBitmap(const QImage& source) {
  QImage image;
  switch (source.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
      // The helpers write in place, so each case hands them a deep copy and the source keeps its
      // pixels.
      image = source.copy();
      GreyColourTable(image);
      return image;
    case QImage::Format_RGB555:
      image = source.copy();
      Grey555(image);
      return image;
    case QImage::Format_RGB16:
      image = source.copy();
      Grey565(image);
      return image;
    case QImage::Format_RGB888:
      image = source.copy();
      Grey24(image, 0);
      return image;
    case QImage::Format_BGR888:
      image = source.copy();
      Grey24(image, 2);
      return image;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
      image = source.copy();
      Grey32(image);
      return image;
    case QImage::Format_ARGB32_Premultiplied:
      // Greying premultiplied values directly could lift a component above its alpha: 128 at alpha
      // 128 would become 170. The result therefore stays in ARGB32, not the source's format.
      image = source.convertToFormat(QImage::Format_ARGB32);
      Grey32(image);
      return image;
    default:
      return source;
  }
}

}  // namespace controls
