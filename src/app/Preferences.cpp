// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Preferences.h"

#include <QSettings>

#include "platform/MessageBox.h"

namespace app {

namespace {

// Keeps the burn choices in QSettings. Each call opens its own short-lived settings object on the
// same organisation and application pair, so a later load finds what a save wrote; changing either
// name or a key orphans the stored values. The zone is kept as two words, written by the name
// functions and read by the parse functions, which must agree on spelling.
constexpr const char* kVerifyAfterBurningKey = "Burn/VerifyAfterBurning";
constexpr const char* kVideoZoneKey = "Burn/VideoZone";          // none, lpcm or ac3
constexpr const char* kVideoStandardKey = "Burn/VideoStandard";  // pal or ntsc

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

dvdv::ZoneOptions LoadVideoZone() {
  const QSettings settings(kOrganisation, QString::fromLatin1(platform::kAppTitle));
  dvdv::ZoneOptions zone;
  // A value this version does not know reads as the default.
  zone.audio =
      dvdv::ParseZoneAudio(settings.value(QLatin1String(kVideoZoneKey)).toString().toStdString())
          .value_or(dvdv::ZoneAudio::kNone);
  // Parsed apart from the audio choice, so an unknown standard falls back to PAL without losing a
  // stored "ac3".
  zone.standard = dvdv::ParseVideoStandard(
                      settings.value(QLatin1String(kVideoStandardKey)).toString().toStdString())
                      .value_or(dvdv::VideoStandard::kPal);
  return zone;
}

void SaveVideoZone(const dvdv::ZoneOptions& zone) {
  QSettings settings(kOrganisation, QString::fromLatin1(platform::kAppTitle));
  settings.setValue(QLatin1String(kVideoZoneKey), QString::fromLatin1(ZoneAudioName(zone.audio)));
  // Written even when the audio is none, so the standard in the zone passed in is kept while the
  // zone is off.
  settings.setValue(QLatin1String(kVideoStandardKey),
                    QString::fromLatin1(VideoStandardName(zone.standard)));
}

}  // namespace app
