/*
 * Tests the loading of monthly Moon elements and the direction of the Sun from its fixed elements.
 * The Moon tests pass blocks of text to the loader, or files in a folder, and compare the decoded
 * fields, with angles in radians. The Sun test takes the elements through kepPreCalc, solveKepler
 * and getSatPosition, then measures the angle to an independent almanac formula.
 */
#include "orbit/catalogue/SunMoon.h"
#include "orbit/model/ProgramTime.h"
#include "orbit/propagation/Propagation.h"
#include "tests/support/LogCapture.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zm {
namespace {

using namespace orbit;

// The filler is there because the loader refuses short texts: 190 lines are enough, 140 are not.
QString moonText(const QString& blocks, int padLines = 190) {
  QString text = blocks;
  for (int i = 0; i < padLines; ++i) text += QStringLiteral("// filler\n");
  return text;
}

TEST(MoonElements, ReadsTheMonthBlockByName) {
  // The neighbouring months carry other inclinations, 1.0 and 2.0, so reading past the March block
  // would show. Upper-case MARCH, uneven spaces and a line without a colon must not disturb the
  // reading.
  const QString blocks = QStringLiteral(
      "Month: February 2026\nEpoch-Day          : 32.0\nInclination        : 1.0\n"
      "Month: MARCH 2026\nEpoch-Day          : 60.5\nMean anmaly        : 90\nArg. of perigee    :  45.5\n"
      "RAAN               : 10\nInclination        : 28.5\nExcentricity       : 0.055\nNo colon here\n"
      "Month: April 2026\nEpoch-Day          : 91.0\nInclination        : 2.0\n");
  KepObject k;
  test::LogCapture log;
  ASSERT_TRUE(loadMoonKepsFromText(k, moonText(blocks), 2026, 3, "Disk"));
  EXPECT_TRUE(log.contains("loadMoonKeps:Moon Keps File loaded for March 2026 from Disk"));
  EXPECT_DOUBLE_EQ(k.epochDay, getEpochDay(126, 1, 60.5));
  // January and February 2026 have 59 days, so day 60.5 is noon on 1 March and both conversions
  // must give the same number.
  EXPECT_DOUBLE_EQ(k.epochDay, unixTimeToEpochTime(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch()));
  EXPECT_NEAR(k.inclination, 28.5 * kRadsPerDegree, 1e-12);
  EXPECT_NEAR(k.epochMeanAnomaly, kPi / 2, 1e-12);
  EXPECT_NEAR(k.epochArgPerigee, 45.5 * kRadsPerDegree, 1e-12);
  EXPECT_DOUBLE_EQ(k.eccentricity, 0.055);
  EXPECT_DOUBLE_EQ(k.epochMeanMotion, 0.036600996);
  // For the Moon this field holds the month of the elements.
  EXPECT_EQ(k.checksum, 3);

  // January counts in the previous year's days.
  ASSERT_TRUE(loadMoonKepsFromText(k, moonText("Month: January 2026\nEpoch-Day          : 366.25\n"), 2026, 1, "Disk"));
  // 2025 has 365 days, so its day 366.25 is 1 January 2026, 06:00; that midnight is day 17168.0.
  EXPECT_DOUBLE_EQ(k.epochDay, 17168.25);

  // A missing block leaves the elements at zero apart from the fixed ones.
  ASSERT_TRUE(loadMoonKepsFromText(k, moonText(blocks), 2026, 7, "Disk"));
  // The same object held March's 28.5 degrees before, so zero also shows that a load clears older
  // values.
  EXPECT_DOUBLE_EQ(k.inclination, 0);
  EXPECT_DOUBLE_EQ(k.epochMeanMotion, 0.036600996);

  EXPECT_DOUBLE_EQ(moonKepValue("Excentricity       :  0.25 "), 0.25);
  EXPECT_DOUBLE_EQ(moonKepValue("no colon 5"), 0);
}

TEST(MoonElements, ShortOrMissingFilesAreRefused) {
  KepObject k;
  test::LogCapture log;
  EXPECT_FALSE(loadMoonKepsFromText(k, moonText("Month: March\n", 140), 2026, 3, "Disk"));  // 150 lines
  EXPECT_TRUE(log.contains("loadMoonKeps:Error:Moon Keps short File for 2026"));
  QTemporaryDir data, res;
  EXPECT_FALSE(loadMoonKeps(k, 2031, 3, data.path(), res.path()));
  EXPECT_TRUE(log.contains("loadMoonKeps: Moon Keps for 2031 are not available. (null)"));
  QFile f(res.filePath("2031.txt"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(moonText("Month: March 2031\nInclination        : 5\n").toUtf8());
  f.close();
  QString source;
  EXPECT_TRUE(loadMoonKeps(k, 2031, 3, data.path(), res.path(), &source));
  EXPECT_EQ(source, "App Bundle");
}

// Astronomical Almanac low-precision Sun: right ascension and declination, degrees.
void almanacSun(double jd, double& ra, double& dec) {
  // Days since the epoch J2000.0.
  const double n = jd - 2451545.0;
  const double L = 280.460 + 0.9856474 * n;
  const double g = (357.528 + 0.9856003 * n) * kRadsPerDegree;
  // The sine terms turn the mean longitude into the ecliptic longitude. L may run far past 360
  // degrees, which does not matter to the sines and cosines below.
  const double lambda = (L + 1.915 * std::sin(g) + 0.020 * std::sin(2 * g)) * kRadsPerDegree;
  const double eps = (23.439 - 0.0000004 * n) * kRadsPerDegree;
  ra = std::atan2(std::cos(eps) * std::sin(lambda), std::cos(lambda)) / kRadsPerDegree;
  dec = std::asin(std::sin(eps) * std::sin(lambda)) / kRadsPerDegree;
}

TEST(SunElements, DirectionFollowsTheAlmanacThrough2026) {
  SatelliteObject sun(QStringLiteral("Sun"));
  loadSunKeps(sun.satKep);
  EXPECT_DOUBLE_EQ(sun.satKep.epochDay, 4019.0);
  kepPreCalc(sun);
  double worst = 0;
  // 1.37 days a step gives 267 samples through the year, at changing hours of the day.
  for (double t = 17168.0; t < 17168.0 + 365; t += 1.37) {
    const KeplerSolution k = solveKepler(sun.satKep, t);
    const SatState s = getSatPosition(sun.satKep, sun.satRAANPrecession, sun.perigeePrecession, k.semiMajorAxis, t,
                                      k.trueAnomaly);
    const Vec3 u{s.position.x / s.radius, s.position.y / s.radius, s.position.z / s.radius};
    double ra, dec;
    almanacSun(t + 2443873.5, ra, dec);  // day 0.0 is JD 2443873.5
    const Vec3 a{std::cos(dec * kRadsPerDegree) * std::cos(ra * kRadsPerDegree),
                 std::cos(dec * kRadsPerDegree) * std::sin(ra * kRadsPerDegree), std::sin(dec * kRadsPerDegree)};
    // Rounding can push the dot product just above 1, where acos gives NaN; std::max would then
    // keep the old worst value and hide it.
    worst = std::max(worst, std::acos(std::min(1.0, dot(u, a))) / kRadsPerDegree);
  }
  EXPECT_LT(worst, 0.7);
  EXPECT_GT(worst, 0.05);  // the fixed 1990 elements drift: precession is not in them
}

TEST(MoonElements, ShippedFilesHaveEveryMonth) {
  for (int year = 2026; year <= 2030; ++year) {
    for (int month = 1; month <= 12; ++month) {
      KepObject k;
      QString source;
      // The first folder does not exist, so the elements must come from the resources folder.
      ASSERT_TRUE(loadMoonKeps(k, year, month, "/nonexistent", QStringLiteral(ZM_SOURCE_DIR "/resources"), &source));
      EXPECT_GT(k.eccentricity, 0.02) << year << "/" << month;
      EXPECT_LT(k.eccentricity, 0.09);
      EXPECT_NEAR(k.inclination / kRadsPerDegree, 23.4, 5.5);  // to the equator: 18.3 to 28.6
      // The epoch lies in that month.
      const double first = unixTimeToEpochTime(QDateTime(QDate(year, month, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch());
      EXPECT_GT(k.epochDay, first);
      EXPECT_LT(k.epochDay, first + 31);
    }
  }
}

}  // namespace
}  // namespace zm
