// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ImageResources.h"

#include <QFile>

namespace controls {

QImage LoadImageResource(unsigned id, unsigned type) {
  const QString folder =
      type == kImageIcon ? QStringLiteral(":/icons/") : QStringLiteral(":/bitmaps/");
  for (const char* extension : {".xpm", ".png"}) {
    const QString path = folder + QString::number(id) + QLatin1String(extension);
    if (QFile::exists(path)) return QImage(path);
  }
  return {};
}

QIcon LoadIconResource(unsigned id) {
  const QImage image = LoadImageResource(id, kImageIcon);
  return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

}  // namespace controls
