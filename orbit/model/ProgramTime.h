#pragma once
// The program's two time scales: program seconds since 1904-01-01 00:00:00 UTC (timers, pass
// results, warnings) and day numbers since 1979 January 0.0 UT (orbit code, element sets).
// Every function here is pure and may run on any queue.

#include <QDateTime>
#include <QString>

namespace zm {

// Seconds from 1904-01-01 to 1970-01-01, both 00:00 UTC.
inline constexpr double kProgramSecondsAtUnixEpoch = 2082844800.0;

// Day number of a date. year: the year minus 1900, or a two-digit year (below 57 means 20xx);
// month 1 to 12; day of the month with its fraction (with month 1, the day of the year).
double getEpochDay(int year, int month, double day);

// Day number of an instant, from its UTC calendar date.
double unixTimeToEpochTime(double unixSeconds);
double dateToEpochTime(const QDateTime& date);
// Day number of program seconds.
double epochTime(double programSeconds);

// Program seconds of the real clock now (the installed scheduler's wall clock), no virtual offset.
double timeBase();
inline double programSecondsFromUnix(double unixSeconds) { return unixSeconds + kProgramSecondsAtUnixEpoch; }
inline double unixFromProgramSeconds(double programSeconds) { return programSeconds - kProgramSecondsAtUnixEpoch; }

// "HH:MM:SS" of a duration; hours may exceed 23.
QString tableTimeElapsed(double seconds);

// Julian date of the clock now plus an offset in seconds.
double fractionalJulianDate(double offsetSeconds);

// Greenwich sidereal time in revolutions.
// Ground-track form, for the map tracks.
double siderealGroundTrack(double t);
// Look-angle form: the fractional part of Newcomb's sidereal time at 0h UT of integer day D ...
double newcombSiderealFraction(double D);
// ... and the sidereal angle at day number t from that reference.
inline double siderealLookAngle(double t, double D, double g) { return (t - D) * 1.0027379093 + g; }

}  // namespace zm
