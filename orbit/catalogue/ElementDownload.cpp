/*
 * Maps a source index to its fixed strings and makes the small decisions around fetching an
 * element file. An invalid index gives an empty string from the lookups, so a caller can test the
 * result. kepSourceToURL reads the disk: a replacement file in the data folder overrides the
 * built-in address, which defaultSourceURL supplies as the fallback. No state is kept between
 * calls.
 */
#include "orbit/catalogue/ElementDownload.h"

#include "platform/log.h"

#include <QFile>
#include <QLocale>
#include <QTimeZone>

namespace zm::keps {

QString defaultSourceURL(int index) {
  switch (index) {
    case kAmsat: return QStringLiteral("https://www.amsat.org/tle/current/nasabare.txt");
    case kCelestrak: return QStringLiteral("https://celestrak.org/NORAD/elements/amateur.txt");
    default: return {};
  }
}

QString sourceName(int index) {
  switch (index) {
    case kAmsat: return QStringLiteral("Amsat");
    case kCelestrak: return QStringLiteral("Celestrak");
    default: return {};
  }
}

QString replacementFileName(int index) {
  switch (index) {
    case kAmsat: return QStringLiteral("amsat_tle.dat");
    case kCelestrak: return QStringLiteral("celestrak_tle.dat");
    default: return {};
  }
}

QString serverModDateKey(int index) {
  switch (index) {
    case kAmsat: return QStringLiteral("amsat_keps_server_mod_date");
    case kCelestrak: return QStringLiteral("celestrak_keps_server_mod_date");
    default: return {};
  }
}

QString kepSourceToURL(int index, QString& name, const QString& dataPath) {
  if (index != kAmsat && index != kCelestrak) return {};
  const QString path = dataPath + QLatin1Char('/') + replacementFileName(index);
  QString address;
  QFile file(path);
  if (file.exists()) {
    if (file.open(QIODevice::ReadOnly)) {
      address = QString::fromUtf8(file.readAll());
      // Line breaks go wherever they stand, so an address saved with a final newline still works;
      // two lines would be joined into one address.
      address.remove(QLatin1Char('\r'));
      address.remove(QLatin1Char('\n'));
    } else {
      logLine(QStringLiteral("kepSourceToURL:error:%1").arg(file.errorString()));
    }
  }
  // Reached with an empty address by a missing file, one that failed to open, and one holding
  // nothing but line breaks.
  if (address.isEmpty()) {
    logLine(QStringLiteral("kepSourceToURL:missing %1 at [%2]")
                .arg(index == kAmsat ? QStringLiteral("amsat_tle") : QStringLiteral("celestrak_tle"), path));
    address = defaultSourceURL(index);
  }
  name = sourceName(index);
  return address;
}

bool serverFileIsNewer(const std::optional<QDateTime>& server, const std::optional<QDateTime>& stored) {
  if (!server || !server->isValid()) return true;
  if (!stored || !stored->isValid()) return true;
  return *server > *stored;
}

QString fileTimeText(const QDateTime& time) {
  if (!time.isValid()) return {};
  // The fixed locale keeps the text the same whatever the user's settings. toUTC has to come
  // first, since the suffix is plain text and converts nothing.
  return QLocale(QLocale::English, QLocale::UnitedStates)
      .toString(time.toUTC(), QStringLiteral("yyyy/MM/dd HH:mm")) +
         QStringLiteral(" UTC");
}

}  // namespace zm::keps
