#pragma once
// The companion's settings: its own keys, the station position (its own texts, else the main
// program's site settings), and the Maidenhead locator shown for the station.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace zm {

class Defaults;

inline constexpr const char* kSelenarDomain = "com.brambleworks.Selenar";
inline constexpr const char* kZelmoraDomain = "com.brambleworks.Zelmora";

namespace selenar_keys {
inline constexpr const char* kDebug = "selenar_debug";
inline constexpr const char* kTimeBase = "time_base";
inline constexpr const char* kTimeInterval = "time_interval";
inline constexpr const char* kCalcInterval = "calc_interval";
inline constexpr const char* kDarkWindows = "selenar_dark_windows";
inline constexpr const char* kRotorEnabled = "selenar_rotor_enabled";
inline constexpr const char* kStationLatitude = "station_latitude_string";
inline constexpr const char* kStationLongitude = "station_longitude_string";
inline constexpr const char* kStationAltitude = "station_altitude_string";
// The main program's site keys (longitude West positive there).
inline constexpr const char* kSiteLatitude = "site_latitude";
inline constexpr const char* kSiteLongitude = "site_longitude";
inline constexpr const char* kSiteAltitude = "siteAltitude";
}  // namespace selenar_keys

// The items of the time-base pop-up; "UTC" is the default.
QStringList timeBaseTitles();

// Station position: degrees North, degrees East, metres; the texts the station fields show.
struct StationPosition {
  QString latitudeText, longitudeText, altitudeText;
  double latitude = 0, longitude = 0, altitudeMeters = 0;
};

// Longitude, then latitude, then altitude: each from the companion's own text when stored (logged),
// else from the main program's settings (longitude negated there; a missing key reads as 0).
StationPosition readStationPosition(const Defaults& own, const Defaults& mainProgram);
// What quitting stores: the three station field texts.
void storeStationTexts(Defaults& own, const QString& latitudeText, const QString& longitudeText,
                       const QString& altitudeText);

// The settings as start-up reads them into the controls.
struct SelenarPrefs {
  bool debugEnabled = false;
  QString timeBase = QStringLiteral("UTC");
  bool utc = true;
  QString intervalText = QStringLiteral("10");
  int64_t intervalMinutes = 10;  // not range-checked here, as typed
  int64_t calcSeconds = 1;       // at least 1
  std::optional<bool> darkWindows;   // absent: the appearance is left alone
  std::optional<bool> rotorEnabled;  // absent: the rotor switch stays off
};
SelenarPrefs loadSelenarPrefs(const Defaults& own);

// The value limited to the two bounds.
double clampDouble(double value, double lower, double upper);
// Four- or six-character locator of a position in degrees (East positive); field letters wrap at the
// +180 / +90 edges. Empty for a coordinate that is not a number.
QString maidenheadLocator(bool sixCharacters, double latitude, double longitude);

}  // namespace zm
