// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Preferences.h"

#include <QSettings>

#include "platform/MessageBox.h"

namespace app {

namespace {

constexpr const char* kVerifyAfterBurningKey = "Burn/VerifyAfterBurning";

const QString kOrganisation = QStringLiteral("Tarnwell");

}  // namespace

bool LoadVerifyAfterBurning() {
  const QSettings settings(kOrganisation, QString::fromLatin1(platform::kAppTitle));
  return settings.value(QLatin1String(kVerifyAfterBurningKey), false).toBool();
}

void SaveVerifyAfterBurning(bool on) {
  QSettings settings(kOrganisation, QString::fromLatin1(platform::kAppTitle));
  settings.setValue(QLatin1String(kVerifyAfterBurningKey), on);
}

}  // namespace app
