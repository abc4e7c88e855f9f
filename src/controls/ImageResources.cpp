// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ImageResources.h"

#include <QFile>

namespace controls {

namespace {

// The first path that exists decides, .xpm before .png; if that file cannot be decoded the result
// is a null image and the other extension is not tried. Any type but kImageIcon is looked up among
// the bitmaps.
QImage LoadResource(unsigned id, unsigned type, QLatin1String suffix) {
  const QString folder =
      type == kImageIcon ? QStringLiteral(":/icons/") : QStringLiteral(":/bitmaps/");
  for (const char* extension : {".xpm", ".png"}) {
    const QString path = folder + QString::number(id) + suffix + QLatin1String(extension);
    if (QFile::exists(path)) return QImage(path);
  }
  return {};
}

}  // namespace

QImage LoadImageResource(unsigned id, unsigned type) {
  return LoadResource(id, type, QLatin1String());
}

QImage LoadImageResource2x(unsigned id, unsigned type) {
  QImage image = LoadResource(id, type, QLatin1String("@2x"));
  if (!image.isNull()) image.setDevicePixelRatio(2.0);
  return image;
}

QIcon LoadIconResource(unsigned id) {
  const QImage image = LoadImageResource(id, kImageIcon);
  // The normal-size image is required: without it the double-size drawing is not looked for, even
  // if it exists.
  if (image.isNull()) return {};
  QIcon icon(QPixmap::fromImage(image));
  const QImage image2x = LoadImageResource2x(id, kImageIcon);
  if (!image2x.isNull()) icon.addPixmap(QPixmap::fromImage(image2x));
  return icon;
}

}  // namespace controls
