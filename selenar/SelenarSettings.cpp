/*
 * Turns stored settings into values the program can use, and a position into a grid locator.
 * Station values come from the program's own settings, with the main program's as the fallback;
 * storeStationTexts writes the keys that readStationPosition looks for first. Preferences are read
 * once into a plain struct, so a later change in the settings shows only after another load.
 */
#include "selenar/SelenarSettings.h"

#include "foundation/StringAdditions.h"
#include "platform/defaults.h"
#include "platform/log.h"

#include <algorithm>
#include <cmath>

namespace zm {

namespace k = selenar_keys;

namespace {
// Fixed decimals with the sign of a negative zero kept ("-0.0000" for the negated 0).
QString fixed(double value, int decimals) {
  QString text = QString::asprintf("%0.*f", decimals, value);
  if (std::signbit(value) && !text.startsWith(u'-')) text.prepend(u'-');
  return text;
}
}  // namespace

QStringList timeBaseTitles() { return {QStringLiteral("UTC"), QStringLiteral("Local")}; }

// Decides each of the three values separately, by whether its own key exists and not by what the
// text holds. With no longitude of its own and 75.5 (West) in the main program, the result is
// -75.5 and the text "-75.5000".
StationPosition readStationPosition(const Defaults& own, const Defaults& mainProgram) {
  StationPosition p;
  if (own.contains(k::kStationLongitude)) {
    p.longitudeText = own.stringForKey(k::kStationLongitude);
    p.longitude = doubleValue(p.longitudeText);
    logLine(QStringLiteral("station_longitude_string:[%1]").arg(p.longitudeText));
  } else {
    // The main program keeps West positive; here East is positive.
    p.longitude = -mainProgram.doubleForKey(k::kSiteLongitude, 0.0);
    p.longitudeText = fixed(p.longitude, 4);
  }
  if (own.contains(k::kStationLatitude)) {
    p.latitudeText = own.stringForKey(k::kStationLatitude);
    p.latitude = doubleValue(p.latitudeText);
    logLine(QStringLiteral("station_latitude_string:[%1]").arg(p.latitudeText));
  } else {
    p.latitude = mainProgram.doubleForKey(k::kSiteLatitude, 0.0);
    p.latitudeText = fixed(p.latitude, 4);
  }
  if (own.contains(k::kStationAltitude)) {
    p.altitudeText = own.stringForKey(k::kStationAltitude);
    p.altitudeMeters = doubleValue(p.altitudeText);
    logLine(QStringLiteral("station_altitude_string:[%1]").arg(p.altitudeText));
  } else {
    p.altitudeMeters = mainProgram.doubleForKey(k::kSiteAltitude, 0.0);
    p.altitudeText = fixed(p.altitudeMeters, 1);
  }
  return p;
}

// Keeps the texts as given, so the fields come back as they were entered. Once stored, they hide
// later changes in the main program's position.
void storeStationTexts(Defaults& own, const QString& latitudeText, const QString& longitudeText,
                       const QString& altitudeText) {
  own.setValue(k::kStationLatitude, latitudeText);
  own.setValue(k::kStationLongitude, longitudeText);
  own.setValue(k::kStationAltitude, altitudeText);
  own.sync();
}

// Starts from the struct's defaults and replaces them where a key is present.
SelenarPrefs loadSelenarPrefs(const Defaults& own) {
  SelenarPrefs prefs;
  prefs.debugEnabled = own.contains(k::kDebug) && own.boolForKey(k::kDebug);

  // A stored title that is no longer an item selects "UTC", the pop-up's default.
  const QString base = own.stringForKey(k::kTimeBase);
  prefs.timeBase = timeBaseTitles().contains(base) ? base : QStringLiteral("UTC");
  prefs.utc = prefs.timeBase == QStringLiteral("UTC");

  if (own.contains(k::kTimeInterval)) prefs.intervalText = own.stringForKey(k::kTimeInterval);
  // Parsed from whichever text stands at this point, stored or default, so the number and the text
  // agree.
  prefs.intervalMinutes = longLongValue(prefs.intervalText);

  // A stored 0 or negative number becomes 1, the same lower limit that MoonTracker::setCalcSeconds
  // applies.
  prefs.calcSeconds = std::max<int64_t>(1, own.integerForKey(k::kCalcInterval, 1));

  if (own.contains(k::kDarkWindows)) prefs.darkWindows = own.boolForKey(k::kDarkWindows);
  if (own.contains(k::kRotorEnabled)) prefs.rotorEnabled = own.boolForKey(k::kRotorEnabled);
  return prefs;
}

double clampDouble(double value, double lower, double upper) { return std::min(std::max(value, lower), upper); }

// Works in three levels: fields of 20 by 10 degrees, squares of 2 by 1, then 24 by 24 parts of a
// square. For latitude 52.5 and longitude 13.4 the shifted values are about 142.5 and 193.4; the
// fields are 14 and 9, giving JO, the squares 62 and the last pair qm.
QString maidenheadLocator(bool sixCharacters, double latitude, double longitude) {
  // clampDouble would let a NaN through to the integer casts below, where it has no valid result.
  if (!std::isfinite(latitude) || !std::isfinite(longitude)) return {};
  constexpr double kNudge = 0.00013888888888;  // 1/7200 degree keeps exact borders in the square above
  const double lon = clampDouble(longitude, -180.0, 180.0) + 180.0 + kNudge;
  const double lat = clampDouble(latitude, -90.0, 90.0) + 90.0 + kNudge;
  const double lonField = std::floor(lon / 20.0);
  const double latField = std::floor(lat / 10.0);
  const double rLon = lon - 20.0 * lonField;
  const double rLat = lat - 10.0 * latField;
  QString grid;
  // +180 and +90 fall one field past the last letter: wrap them to the first.
  grid += QChar('A' + static_cast<int>(lonField) % 18);
  grid += QChar('A' + static_cast<int>(latField) % 18);
  grid += QChar('0' + static_cast<int>(std::floor(rLon / 2.0)));
  grid += QChar('0' + static_cast<int>(std::floor(rLat)));
  if (sixCharacters) {
    // What is left of the 2 degree width, times 12, gives 0 to 23; in latitude the 1 degree height
    // needs a factor of 24 for the same range.
    grid += QChar('a' + static_cast<int>(std::floor((rLon - 2.0 * std::floor(rLon / 2.0)) * 12.0)));
    grid += QChar('a' + static_cast<int>(std::floor((rLat - std::floor(rLat)) * 24.0)));
  }
  return grid;
}

}  // namespace zm
