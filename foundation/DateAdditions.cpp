/*
 * Turns QDateTime values into other instants and into fixed-format texts, keeping no state between
 * calls. Functions that return a date answer an invalid input with an invalid date, and the text
 * functions answer it with an empty text. The UTC texts share one formatter and the local
 * wall-clock times share one builder, so a change of rule belongs in those two helpers. Parsing
 * accepts a single fixed layout.
 */
#include "foundation/DateAdditions.h"

#include <QLocale>


#include <cmath>

namespace zm {
namespace {

// Seconds between 1970-01-01 and the 2001-01-01 reference instant.
constexpr qint64 kReferenceUnixSeconds = 978307200;

// Converts before formatting, so the day can change too: 01:30 local at UTC+2 prints as 23:30 of
// the previous day.
QString formatUTC(const QDateTime& date, const QString& pattern) {
  if (!date.isValid()) return QString("");
  return QLocale::c().toString(date.toUTC(), pattern);
}

QDateTime localAt(const QDate& day, int hour, int minute, int second) {
  return QDateTime(day, QTime(hour, minute, second), Qt::LocalTime);
}

}  // namespace

QDateTime nextMidnight(const QDateTime& date) {
  if (!date.isValid()) return {};
  // A calendar day, not 86400 s: days of 23 or 25 hours at a daylight-saving change.
  return date.toLocalTime().date().addDays(1).startOfDay(Qt::LocalTime);
}

double fractionalJulianDate(const QDateTime& date) {
  // 2440587.5 is the Julian date of the Unix epoch; Julian days begin at noon, so 43200 s after it
  // gives 2440588.0.
  return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 / 86400.0 + 2440587.5;
}

QDateTime nextHour(const QDateTime& date, int hour, int minute) {
  if (!date.isValid()) return {};
  const QDate day = date.toLocalTime().date();
  const QDateTime at = localAt(day, hour, minute, 0);
  // Strictly earlier: asked at exactly 09:00:00 for 9:00, the answer is tomorrow's 09:00.
  if (date < at) return at;
  return localAt(day.addDays(1), hour, minute, 0);
}

QDateTime dateAtBreakfast(const QDateTime& date) {
  if (!date.isValid()) return {};
  return localAt(date.toLocalTime().date(), 8, 59, 59);
}

QDateTime dateAtStartOfDayUTC(const QDateTime& date) {
  if (!date.isValid()) return {};
  return QDateTime(date.toUTC().date(), QTime(0, 0, 0), Qt::UTC);
}

QDateTime dateAtEndOfDayUTC(const QDateTime& date) {
  if (!date.isValid()) return {};
  return QDateTime(date.toUTC().date(), QTime(23, 59, 59), Qt::UTC);
}

QDateTime dateByRoundingSeconds(const QDateTime& date) {
  if (!date.isValid()) return {};
  const double sinceReference = static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - kReferenceUnixSeconds;
  // 89.9 s gives 1.498, rounded to 1 and so 60 s; 90 s gives 1.5 and so 120 s, while -90 s goes to
  // -120 s.
  const double rounded = std::round(sinceReference / 60.0) * 60.0;  // halves away from the reference
  return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(rounded) + kReferenceUnixSeconds, Qt::UTC);
}

// A future date has a negative age and so passes for any positive limit; an invalid one counts as
// age zero, because msecsTo returns 0 for it.
bool lessThanHours(const QDateTime& date, double hours) {
  const double age = static_cast<double>(date.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0;
  return age < hours * 3600.0;
}

QString adifDate(const QDateTime& date) { return formatUTC(date, QStringLiteral("yyyyMMdd")); }
QString adifDateNoSeconds(const QDateTime& date) { return formatUTC(date, QStringLiteral("yyyy-MM-dd HH:mm")); }
QString adifDateSeconds(const QDateTime& date) { return formatUTC(date, QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
QString adifDateHourMinute(const QDateTime& date) { return formatUTC(date, QStringLiteral("HH:mm")); }
QString adifDateHourMinuteSeconds(const QDateTime& date) { return formatUTC(date, QStringLiteral("HH:mm:ss")); }
QString clusterTime(const QDateTime& date) { return formatUTC(date, QStringLiteral("HHmm")); }

QString localDateTime(const QDateTime& date) {
  if (!date.isValid()) return QString("");
  return QLocale::c().toString(date.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm"));
}

QDateTime dateNextSecond() {
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // At 5400 ms this gives (5 + 1) * 1000 + 1 = 6001 ms; the extra millisecond puts the result just
  // past the boundary.
  return QDateTime::fromMSecsSinceEpoch((now / 1000 + 1) * 1000 + 1);
}

QDateTime dateFromADIFString(const QString& text) {
  // Exactly "yyyy-MM-dd HH:mm:ss": fixed digits, no "T", read in UTC.
  if (text.size() != 19) return {};
  static const char pattern[] = "dddd-dd-dd dd:dd:dd";
  for (int i = 0; i < 19; ++i) {
    const QChar c = text.at(i);
    // Compares with ASCII digits because QChar::isDigit would also accept digits of other scripts.
    if (pattern[i] == 'd' ? !(c >= u'0' && c <= u'9') : c != QChar::fromLatin1(pattern[i])) return {};
  }
  const auto num = [&](int from, int n) { return QStringView(text).mid(from, n).toInt(); };
  const QDate day(num(0, 4), num(5, 2), num(8, 2));
  const QTime time(num(11, 2), num(14, 2), num(17, 2));
  // The layout check lets month 13 or hour 25 through; they are caught here.
  if (!day.isValid() || !time.isValid()) return {};
  return QDateTime(day, time, Qt::UTC);
}

QString debugTimeStamp() { return debugTimeStamp(QDateTime::currentDateTime()); }

QString debugTimeStamp(const QDateTime& date) {
  return QLocale::c().toString(date.toLocalTime(), QStringLiteral("yyyyMMdd_HHmmss"));
}

}  // namespace zm
