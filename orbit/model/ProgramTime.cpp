/*
 * Converts between clock instants, day numbers, Julian dates and sidereal angles. Instants reach a
 * day number by one path: program seconds or a QDateTime become Unix seconds, those are split into
 * a UTC calendar date and time of day, and getEpochDay counts the days. The functions that need
 * the present time read the scheduler's wall clock, so they follow whichever scheduler is
 * installed.
 */
#include "orbit/model/ProgramTime.h"

#include "platform/dispatch/Scheduler.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zm {

namespace {

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The plain four-year rule agrees with the Gregorian calendar from 1901 to 2099, 2000 included.
int yearLength(int fullYear) { return ((fullYear - 1900) % 4 == 0) ? 366 : 365; }

// Proleptic Gregorian date of a count of days since 1970-01-01.
void civilFromDays(long long z, int& y, int& m, int& d) {
  // Moves day zero to 0000-03-01. With years starting in March the leap day comes last, so month
  // lengths need no leap case. Day 0 gives era 4, yoe 369, doy 306 and mp 10, which is 1970-01-01.
  z += 719468;
  // Integer division truncates toward zero, so a negative z is shifted first to get the floor.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

}  // namespace

// 1979 runs neither loop, so 1 January 1979 is day 1; 1 January 1980 adds 365 and is day 366, and
// 31 December 1978 is day 0.
double getEpochDay(int year, int month, double day) {
  const int y = year < 57 ? year + 100 : year;
  double days = 0;
  if (y >= 80) {
    for (int full = 1979; full < 1900 + y; ++full) days += yearLength(full);
  } else if (y < 79) {
    for (int full = 1900 + y; full <= 1978; ++full) days -= yearLength(full);
  }
  // Testing year instead of y is enough, since adding 100 leaves the remainder by 4 unchanged.
  for (int m = 1; m < month && m <= 12; ++m) days += (m == 2 && year % 4 == 0) ? 29 : kMonthDays[m - 1];
  return days + day;
}

double unixTimeToEpochTime(double unixSeconds) {
  // Flooring keeps the fraction in [0, 1) before 1970 too.
  const double whole = std::floor(unixSeconds);
  const double fraction = unixSeconds - whole;
  const auto secs = static_cast<long long>(whole);
  long long days = secs / 86400;
  long long secOfDay = secs % 86400;
  // Second -1 divides to day 0, remainder -1; this turns it into day -1, second 86399.
  if (secOfDay < 0) {
    secOfDay += 86400;
    --days;
  }
  int y, m, d;
  civilFromDays(days, y, m, d);
  const auto hour = static_cast<int>(secOfDay / 3600);
  const auto minute = static_cast<int>((secOfDay % 3600) / 60);
  const auto second = static_cast<int>(secOfDay % 60);
  return getEpochDay(y - 1900, m, d) + hour / 24.0 + minute / 1440.0 + second / 86400.0 + fraction / 86400.0;
}

double dateToEpochTime(const QDateTime& date) {
  return unixTimeToEpochTime(static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0);
}

double epochTime(double programSeconds) { return unixTimeToEpochTime(unixFromProgramSeconds(programSeconds)); }

double timeBase() { return programSecondsFromUnix(scheduler().wallNow()); }

QString tableTimeElapsed(double seconds) {
  // Drops the fraction: 3725.9 gives 01:02:05.
  const auto total = static_cast<long long>(seconds);
  const long long h = total / 3600;
  const long long m = (total % 3600) / 60;
  const long long s = total % 60;
  char text[64];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", h, m, s);
  return QString::fromLatin1(text);
}

double fractionalJulianDate(double offsetSeconds) {
  return (scheduler().wallNow() + offsetSeconds) / 86400.0 + 2440587.5;
}

// Whole revolutions stay in the result, unlike in newcombSiderealFraction.
double siderealGroundTrack(double t) { return 0.27518504 + 1.0027379093 * t; }

double newcombSiderealFraction(double D) {
  // Julian centuries from 1900 January 0.5: day number 0 is 28853.5 days after it. The polynomial
  // below is in hours, hence the division by 24.
  const double T = (D + 28853.5) / 36525.0;
  const double revs = (6.6460656 + 2400.051262 * T + 0.00002581 * T * T) / 24.0;
  return revs - std::floor(revs);
}

}  // namespace zm
