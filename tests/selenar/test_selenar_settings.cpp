// The companion's settings: the station position (own texts, else the main program's site keys),
// the start-up preferences, and the locator of the station.

#include "platform/defaults.h"
#include "selenar/SelenarSettings.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <limits>

namespace zm {
namespace {

namespace k = selenar_keys;

TEST(SelenarStation, ComesFromTheMainProgramWhenTheCompanionHasNone) {
  test::TempHome home;
  {
    Defaults zelmora(kZelmoraDomain);
    zelmora.setValue(k::kSiteLatitude, 38.9);
    zelmora.setValue(k::kSiteLongitude, 77.5);  // West positive there
    // 123.5 has an exact float form, so the exact comparison with the double below holds.
    zelmora.setValue(k::kSiteAltitude, 123.5f);  // stored as a float there
  }
  Defaults own(kSelenarDomain);
  Defaults zelmora(kZelmoraDomain, true);
  // Set up before the station is read, so that it catches the lines logged during the reading.
  test::LogCapture log;
  const StationPosition p = readStationPosition(own, zelmora);
  EXPECT_DOUBLE_EQ(p.longitude, -77.5);
  EXPECT_EQ(p.longitudeText, "-77.5000");
  EXPECT_DOUBLE_EQ(p.latitude, 38.9);
  EXPECT_EQ(p.latitudeText, "38.9000");
  EXPECT_DOUBLE_EQ(p.altitudeMeters, 123.5);
  EXPECT_EQ(p.altitudeText, "123.5");
  // The first letter counts 20° steps from -180: (-77.5 + 180) / 20 = 5.125, and step 5 is F. With
  // the sign not turned it would be 12.875, an M.
  EXPECT_EQ(maidenheadLocator(true, p.latitude, p.longitude).left(1), "F");
  // The text is logged when the companion has its own; here the value came from the main program.
  EXPECT_FALSE(log.contains("station_longitude_string"));
}

TEST(SelenarStation, OwnTextsWinEachKeyOnItsOwnAndNonNumbersCountAsZero) {
  test::TempHome home;
  {
    Defaults zelmora(kZelmoraDomain);
    zelmora.setValue(k::kSiteLatitude, 10.0);
    zelmora.setValue(k::kSiteLongitude, 20.0);
  }
  Defaults own(kSelenarDomain);
  // The leading number counts and the rest is ignored for the value, while the text itself is kept
  // whole for the field. "high" has no leading number and gives 0.
  own.setValue(k::kStationLongitude, "5.25 E");
  own.setValue(k::kStationAltitude, "high");
  Defaults zelmora(kZelmoraDomain, true);
  test::LogCapture log;
  const StationPosition p = readStationPosition(own, zelmora);
  EXPECT_EQ(p.longitudeText, "5.25 E");
  EXPECT_DOUBLE_EQ(p.longitude, 5.25);   // not negated: the companion's own value is East positive
  EXPECT_DOUBLE_EQ(p.latitude, 10.0);    // still from the main program
  EXPECT_EQ(p.altitudeText, "high");
  EXPECT_DOUBLE_EQ(p.altitudeMeters, 0.0);
  EXPECT_TRUE(log.contains("station_longitude_string:[5.25 E]"));
  EXPECT_TRUE(log.contains("station_altitude_string:[high]"));
  EXPECT_FALSE(log.contains("station_latitude_string"));
}

// Missing site keys count as 0 and go through the same formatting and sign change as stored ones.
TEST(SelenarStation, WithNoSettingsAnywhereTheFieldsShowZeros) {
  test::TempHome home;
  Defaults own(kSelenarDomain);
  Defaults zelmora(kZelmoraDomain, true);
  const StationPosition p = readStationPosition(own, zelmora);
  EXPECT_EQ(p.longitudeText, "-0.0000");  // the negated 0
  EXPECT_EQ(p.latitudeText, "0.0000");
  EXPECT_EQ(p.altitudeText, "0.0");
}

TEST(SelenarStation, QuitStoresTheTextsThatTheNextStartReads) {
  test::TempHome home;
  {
    Defaults own(kSelenarDomain);
    // The order is latitude, longitude, altitude. The texts come back as written, "51.5" without
    // added decimals, and the longitude keeps its sign.
    storeStationTexts(own, "51.5", "-0.12", "35");
  }
  Defaults own(kSelenarDomain);
  Defaults zelmora(kZelmoraDomain, true);
  const StationPosition p = readStationPosition(own, zelmora);
  EXPECT_EQ(p.latitudeText, "51.5");
  EXPECT_DOUBLE_EQ(p.longitude, -0.12);
  EXPECT_DOUBLE_EQ(p.altitudeMeters, 35.0);
}

TEST(SelenarPrefs, DefaultsWhenNothingIsStored) {
  test::TempHome home;
  Defaults own(kSelenarDomain);
  const SelenarPrefs prefs = loadSelenarPrefs(own);
  EXPECT_FALSE(prefs.debugEnabled);
  EXPECT_EQ(prefs.timeBase, "UTC");
  EXPECT_TRUE(prefs.utc);
  EXPECT_EQ(prefs.intervalText, "10");
  EXPECT_EQ(prefs.intervalMinutes, 10);
  EXPECT_EQ(prefs.calcSeconds, 1);
  // An empty optional means nothing was stored, which is kept apart from a stored false.
  EXPECT_FALSE(prefs.darkWindows.has_value());
  EXPECT_FALSE(prefs.rotorEnabled.has_value());  // the rotor switch stays off
}

TEST(SelenarPrefs, StoredValuesAndTheirLimits) {
  struct Case {
    const char* calcInterval;
    long long calcSeconds;
  };
  // Zero, negative and non-numeric intervals all become 1 second; 7 passes through. Each case has
  // its own home, so no value carries over.
  for (const Case c : {Case{"0", 1}, Case{"-3", 1}, Case{"abc", 1}, Case{"7", 7}}) {
    test::TempHome home;
    Defaults own(kSelenarDomain);
    own.setValue(k::kCalcInterval, c.calcInterval);
    own.setValue(k::kTimeBase, "Local");
    own.setValue(k::kTimeInterval, "75");  // not range-checked on reading
    own.setValue(k::kDebug, true);
    own.setValue(k::kRotorEnabled, false);
    own.setValue(k::kDarkWindows, true);
    const SelenarPrefs prefs = loadSelenarPrefs(own);
    EXPECT_EQ(prefs.calcSeconds, c.calcSeconds) << c.calcInterval;
    EXPECT_EQ(prefs.timeBase, "Local");
    EXPECT_FALSE(prefs.utc);
    EXPECT_EQ(prefs.intervalMinutes, 75);
    EXPECT_TRUE(prefs.debugEnabled);
    // A stored false must arrive as a present value. The ASSERT guards the dereference on the next
    // line.
    ASSERT_TRUE(prefs.rotorEnabled.has_value());
    EXPECT_FALSE(*prefs.rotorEnabled);
    ASSERT_TRUE(prefs.darkWindows.has_value());
    EXPECT_TRUE(*prefs.darkWindows);
  }
}

TEST(SelenarPrefs, AnUnknownTimeBaseSelectsUtc) {
  test::TempHome home;
  Defaults own(kSelenarDomain);
  own.setValue(k::kTimeBase, "Mars");
  const SelenarPrefs prefs = loadSelenarPrefs(own);
  // The unknown name is itself replaced, not just the flag, so the two stay in agreement.
  EXPECT_EQ(prefs.timeBase, "UTC");
  EXPECT_TRUE(prefs.utc);
}

TEST(SelenarLocator, Cases) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double lat, lon;
    bool six;
    const char* grid;
  };
  // Worked for 38.9, -77.5. Longitude plus 180 is 102.5: five 20° fields give F, one 2° square
  // gives 1, and the remaining 0.5° is six steps of 5 minutes, g. Latitude plus 90 is 128.9:
  // twelve 10° fields give M, then 8, and 0.9° is 21 whole steps of 2.5 minutes, v. A latitude of
  // 95 is held at 90 and then wraps to A like the row before it. Values that are not finite give
  // an empty text.
  const Case cases[] = {
      {0, 0, true, "JJ00aa"},
      {-90, -180, true, "AA00aa"},
      {38.9, -77.5, true, "FM18gv"},
      {38.9, -77.5, false, "FM18"},
      {-33.8688, 151.2093, true, "QF56od"},
      {89.99, 179.99, true, "RR99xx"},
      {90, 180, true, "AA00aa"},        // one past the last field wraps to the first
      {95, -200, true, "AA00aa"},       // clamped to -180 first
      {kNaN, 10, true, ""},
      {10, std::numeric_limits<double>::infinity(), true, ""},
  };
  // The flag chooses between the six-character locator and its first four characters.
  for (const Case& c : cases)
    EXPECT_EQ(maidenheadLocator(c.six, c.lat, c.lon), c.grid) << c.lat << "," << c.lon;
}

}  // namespace
}  // namespace zm
