/*
 * Checks the time arithmetic against fixed values: calendar dates and program seconds to day
 * numbers, then two sidereal forms and elapsed-time text. Day 17168, 2026 January 1 at 0h UT, is
 * the reference that ties the date, seconds and sidereal tests together.
 */
#include "orbit/model/ProgramTime.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace zm {
namespace {

TEST(ProgramTime, EpochDayCountsFrom1979January0) {
  struct Case {
    int year, month;
    double day, expected;
  };
  // Years may be two-digit or counted from 1900, so 0 and 100 both mean 2000; 56 reads as 2056 but
  // 78 as 1978, which gives a negative day.
  const Case cases[] = {
      {79, 1, 1.0, 1.0},      {80, 1, 1.0, 366.0},    {0, 1, 1.0, 7671.0},   {100, 1, 1.0, 7671.0},
      {126, 1, 1.0, 17168.0}, {124, 3, 1.0, 16497.0}, {78, 1, 1.0, -364.0},  {90, 1, 1.0, 4019.0},
      {26, 1, 1.5, 17168.5},  {56, 1, 1.0, 28125.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(getEpochDay(c.year, c.month, c.day), c.expected) << c.year << "-" << c.month << "-" << c.day;
}

TEST(ProgramTime, EpochTimeOfProgramSeconds) {
  const QDateTime newYear(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
  const double programSeconds = programSecondsFromUnix(static_cast<double>(newYear.toSecsSinceEpoch()));
  EXPECT_DOUBLE_EQ(epochTime(programSeconds), 17168.0);
  EXPECT_DOUBLE_EQ(dateToEpochTime(newYear), 17168.0);
  // Inside 1957..2056 the day number is a plain linear function of program seconds.
  const double daysFrom1904To1979Jan0 = 27393.0;
  for (double s : {programSeconds + 3600.5, programSeconds - 86400.0 * 5000.25, 3.0e9})
    EXPECT_NEAR(epochTime(s), s / 86400.0 - daysFrom1904To1979Jan0, 1e-9);
  // A date before 1957 reads 100 years later.
  const QDateTime old(QDate(1950, 1, 1), QTime(0, 0), Qt::UTC);
  EXPECT_DOUBLE_EQ(dateToEpochTime(old), getEpochDay(150, 1, 1.0));
}

TEST(ProgramTime, SiderealForms) {
  const double g = newcombSiderealFraction(17168.0);
  EXPECT_NEAR(siderealLookAngle(17168.0, 17168.0, g) * 360.0, 100.6605, 5e-5);
  const double ground = siderealGroundTrack(17168.0);
  // The ground-track form keeps its whole turns, so they are dropped before converting to degrees.
  EXPECT_NEAR((ground - std::floor(ground)) * 360.0, 100.6603, 5e-5);
  // Both forms agree within 0.001 degrees through the day.
  for (double t = 17168.0; t < 17169.0; t += 0.1) {
    const double a = siderealLookAngle(t, 17168.0, g), b = siderealGroundTrack(t);
    // The remainder folds the difference into -180..180, so angles either side of a full turn
    // still compare as close.
    EXPECT_NEAR(std::remainder((a - b) * 360.0, 360.0), 0.0, 0.001);
  }
}

TEST(ProgramTime, TableTimeElapsed) {
  // Hours run past 24 instead of rolling over into days.
  EXPECT_EQ(tableTimeElapsed(90000), "25:00:00");
  EXPECT_EQ(tableTimeElapsed(61), "00:01:01");
  EXPECT_EQ(tableTimeElapsed(0), "00:00:00");
}

}  // namespace
}  // namespace zm
