// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dialog templates ask for the fonts "MS Shell Dlg", "Microsoft Sans Serif" and "Arial" by
// name. Where fontconfig has no alias for them, Liberation Sans (metric-compatible with Arial)
// stands in, so the templates keep their proportions.

#include <QFont>

namespace controls {

inline void InstallDialogFontSubstitutes() {
  const QStringList sans = {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")};
  for (const char* family : {"MS Shell Dlg", "MS Shell Dlg 2", "Microsoft Sans Serif"})
    QFont::insertSubstitutions(QString::fromLatin1(family), sans);
  QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
}

}  // namespace controls
