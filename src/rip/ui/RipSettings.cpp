// SPDX-License-Identifier: GPL-3.0-or-later
#include "rip/ui/RipSettings.h"

#include <QSettings>

#include "platform/MessageBox.h"

namespace rip {

namespace {

QString Key(const std::string& vendor, const std::string& product, const std::string& revision) {
  // One entry per model: the INQUIRY strings without their padding, joined.
  auto trimmed = [](const std::string& s) { return QString::fromStdString(s).trimmed(); };
  // The separator keeps field boundaries apart: "AB" with "C" gives a different model than "A"
  // with "BC".
  QString model =
      trimmed(vendor) + QLatin1Char('|') + trimmed(product) + QLatin1Char('|') + trimmed(revision);
  // QSettings treats a slash as a group separator, so the model is percent-encoded to stay one
  // key: "ABC|X/1|1.0" becomes "ABC%7CX%2F1%7C1.0".
  return QStringLiteral("Rip/ReadOffset/") +
         QString::fromLatin1(model.toUtf8().toPercentEncoding());
}

}  // namespace

int LoadReadOffset(const std::string& vendor, const std::string& product,
                   const std::string& revision) {
  const QSettings settings(QStringLiteral("Tarnwell"), QString::fromLatin1(platform::kAppTitle));
  // A model with no entry, or one whose value is not a number, yields 0, the same as a saved 0.
  return settings.value(Key(vendor, product, revision), 0).toInt();
}

void SaveReadOffset(const std::string& vendor, const std::string& product,
                    const std::string& revision, int samples) {
  QSettings settings(QStringLiteral("Tarnwell"), QString::fromLatin1(platform::kAppTitle));
  // Replaces the model's earlier value; a failed write is not reported to the caller.
  settings.setValue(Key(vendor, product, revision), samples);
}

}  // namespace rip
