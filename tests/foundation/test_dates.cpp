/*
 * Checks the date helpers against fixed instants and local wall-clock times: parsing, Julian
 * dates, the next midnight, hour or second, day edges, rounding and text forms. Tests that depend
 * on the local zone first set one through a scoped TZ change, because the expected values are
 * built in local time and must be read under the same zone. That setting belongs to the whole
 * process, so it is put back when the test ends.
 */
#include "foundation/DateAdditions.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace zm;

namespace {
// Sets TZ for one test and restores it afterwards.
class ScopedTZ {
 public:
  explicit ScopedTZ(const char* tz) {
    // The old value is copied because the pointer from getenv may no longer hold once setenv runs.
    // The flag keeps an unset variable apart from an empty one, so that the destructor can restore
    // either.
    if (const char* old = std::getenv("TZ")) saved_ = old, had_ = true;
    setenv("TZ", tz, 1);
    // Makes the C library read TZ again; changing the variable alone need not affect its local
    // time.
    tzset();
  }
  ~ScopedTZ() {
    if (had_)
      setenv("TZ", saved_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::string saved_;
  bool had_ = false;
};

QDateTime local(int y, int mo, int d, int h, int mi, int s) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}
}  // namespace

TEST(Dates, AdifStrings) {
  const QDateTime origin = dateFromADIFString("1904-01-01 00:00:00");
  ASSERT_TRUE(origin.isValid());
  EXPECT_EQ(origin.toSecsSinceEpoch(), -2082844800LL);  // 66 years, 17 of them leap
  EXPECT_EQ(dateFromADIFString("2024-02-29 23:59:59").toSecsSinceEpoch(), 1709251199LL);
  // The format is strict: no T, no zone suffix, no missing seconds or single-digit month. The date
  // must exist too, so 29 February fails in 2023.
  for (const char* bad : {"", "1904-01-01T00:00:00", "1904-01-01 00:00", "1904-13-01 00:00:00", "1904-01-01 00:00:00Z",
                          "1904-1-01 00:00:00", "2023-02-29 00:00:00"})
    EXPECT_FALSE(dateFromADIFString(bad).isValid()) << bad;
}

TEST(Dates, JulianDate) {
  const QDateTime j2000(QDate(2000, 1, 1), QTime(12, 0, 0), Qt::UTC);
  EXPECT_DOUBLE_EQ(fractionalJulianDate(j2000), 2451545.0);
  // Julian days begin at noon, so midnight at the start of 1970 falls on a half.
  EXPECT_DOUBLE_EQ(fractionalJulianDate(QDateTime::fromSecsSinceEpoch(0, Qt::UTC)), 2440587.5);
}

TEST(Dates, NextMidnightAcrossDaylightSaving) {
  ScopedTZ tz("America/New_York");
  EXPECT_EQ(nextMidnight(local(2024, 5, 1, 23, 59, 59)), local(2024, 5, 2, 0, 0, 0));
  // Midnight itself yields the following midnight, so the result is later than the input.
  EXPECT_EQ(nextMidnight(local(2024, 5, 1, 0, 0, 0)), local(2024, 5, 2, 0, 0, 0));
  // 10 March 2024 has 23 hours there, 3 November 25: a calendar day, not 86400 s.
  const QDateTime spring = nextMidnight(local(2024, 3, 10, 12, 0, 0));
  EXPECT_EQ(spring, local(2024, 3, 11, 0, 0, 0));
  EXPECT_EQ(local(2024, 3, 10, 0, 0, 0).secsTo(spring), 23 * 3600);
  const QDateTime autumn = nextMidnight(local(2024, 11, 3, 0, 30, 0));
  EXPECT_EQ(local(2024, 11, 3, 0, 0, 0).secsTo(autumn), 25 * 3600);
  // Daylight saving has ended by then, so local midnight is five hours behind UTC.
  EXPECT_EQ(autumn.toUTC(), QDateTime(QDate(2024, 11, 4), QTime(5, 0), Qt::UTC));
}

TEST(Dates, NextHourAndMinute) {
  ScopedTZ tz("Europe/Berlin");
  // At exactly 8:30 the next 8:30 is tomorrow's; one second earlier it is still today's.
  EXPECT_EQ(nextHour(local(2024, 6, 1, 8, 30, 0), 8, 30), local(2024, 6, 2, 8, 30, 0));
  EXPECT_EQ(nextHour(local(2024, 6, 1, 8, 29, 59), 8, 30), local(2024, 6, 1, 8, 30, 0));
  // Across the spring change the local clock wins: 23:00 to 09:00 is nine real hours.
  EXPECT_EQ(nextHour(local(2024, 3, 30, 23, 0, 0), 9, 0), local(2024, 3, 31, 9, 0, 0));
  EXPECT_EQ(local(2024, 3, 30, 23, 0, 0).secsTo(local(2024, 3, 31, 9, 0, 0)), 9 * 3600);
}

TEST(Dates, DayEdgesAndRounding) {
  ScopedTZ tz("Asia/Tokyo");  // UTC+9: the local and UTC days differ in the morning
  const QDateTime t(QDate(2024, 6, 1), QTime(3, 0, 0), Qt::UTC);  // 12:00 local
  // The result is on the same local day as the input even when it lies before it, as here with
  // noon.
  EXPECT_EQ(dateAtBreakfast(t), local(2024, 6, 1, 8, 59, 59));
  EXPECT_EQ(dateAtStartOfDayUTC(t), QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC));
  EXPECT_EQ(dateAtEndOfDayUTC(t), QDateTime(QDate(2024, 6, 1), QTime(23, 59, 59), Qt::UTC));
  const QDateTime late(QDate(2024, 6, 1), QTime(20, 0, 0), Qt::UTC);  // already 2 June locally
  EXPECT_EQ(dateAtBreakfast(late), local(2024, 6, 2, 8, 59, 59));

  const QDateTime base(QDate(2024, 6, 1), QTime(12, 0, 0), Qt::UTC);
  EXPECT_EQ(dateByRoundingSeconds(base.addSecs(29)), base);
  EXPECT_EQ(dateByRoundingSeconds(base.addSecs(30)), base.addSecs(60));  // half rounds away
  // 89.999 s is 60 s plus 29.999 s, just under the half, so it goes down to the minute.
  EXPECT_EQ(dateByRoundingSeconds(base.addMSecs(89999)), base.addSecs(60));
  const QDateTime before2001(QDate(1990, 1, 1), QTime(0, 0, 30), Qt::UTC);
  EXPECT_EQ(dateByRoundingSeconds(before2001), before2001.addSecs(-30));  // away from 2001, i.e. earlier

  // One hour is 3600 s, so 3500 s ago is within it and 3700 s ago is not. A time in the future
  // counts as within it as well.
  EXPECT_TRUE(lessThanHours(QDateTime::currentDateTimeUtc().addSecs(-3500), 1));
  EXPECT_FALSE(lessThanHours(QDateTime::currentDateTimeUtc().addSecs(-3700), 1));
  EXPECT_TRUE(lessThanHours(QDateTime::currentDateTimeUtc().addDays(3), 1));
}

TEST(Dates, Texts) {
  ScopedTZ tz("America/New_York");
  const QDateTime t(QDate(2024, 2, 3), QTime(4, 5, 9), Qt::UTC);  // 23:05:09 on 2 Feb locally
  EXPECT_EQ(adifDate(t), "20240203");
  EXPECT_EQ(adifDateNoSeconds(t), "2024-02-03 04:05");
  EXPECT_EQ(adifDateSeconds(t), "2024-02-03 04:05:09");
  EXPECT_EQ(adifDateHourMinute(t), "04:05");
  EXPECT_EQ(adifDateHourMinuteSeconds(t), "04:05:09");
  EXPECT_EQ(clusterTime(t), "0405");
  EXPECT_EQ(localDateTime(t), "2024-02-02 23:05");
  EXPECT_EQ(debugTimeStamp(local(2024, 2, 3, 14, 5, 9)), "20240203_140509");
  // Eight digits for the date, an underscore and six for the time.
  EXPECT_EQ(debugTimeStamp().size(), 15);
  EXPECT_EQ(adifDate(QDateTime()), "");
}

TEST(Dates, NextSecond) {
  const qint64 before = QDateTime::currentMSecsSinceEpoch();
  const QDateTime next = dateNextSecond();
  // The result lies one millisecond past a full second.
  EXPECT_EQ(next.toMSecsSinceEpoch() % 1000, 1);
  EXPECT_GT(next.toMSecsSinceEpoch(), before);
  // From a full second the result is 1001 ms ahead at most; the other 50 ms allow for time passing
  // between the two clock readings.
  EXPECT_LE(next.toMSecsSinceEpoch(), before + 1001 + 50);
}
