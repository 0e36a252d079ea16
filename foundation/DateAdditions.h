#pragma once
// Date additions over QDateTime. "Local" is the system time zone with its daylight-saving rules;
// texts are formatted with fixed digits and separators whatever the user's locale. An invalid
// QDateTime stands for "nothing".

#include <QDateTime>
#include <QString>

namespace zm {

// Start of the next local day after the date's local day.
QDateTime nextMidnight(const QDateTime& date);
// Unix seconds / 86400 + 2440587.5.
double fractionalJulianDate(const QDateTime& date);
// hour:minute:00 on the date's local day when the date is earlier, else that time on the next day.
QDateTime nextHour(const QDateTime& date, int hour, int minute);
QDateTime dateAtBreakfast(const QDateTime& date);
QDateTime dateAtStartOfDayUTC(const QDateTime& date);
QDateTime dateAtEndOfDayUTC(const QDateTime& date);
// Rounded to the nearest whole minute of the 2001 reference clock; half a minute rounds away from it.
QDateTime dateByRoundingSeconds(const QDateTime& date);
bool lessThanHours(const QDateTime& date, double hours);
QString adifDate(const QDateTime& date);                     // yyyyMMdd UTC
QString adifDateNoSeconds(const QDateTime& date);            // yyyy-MM-dd HH:mm UTC
QString adifDateSeconds(const QDateTime& date);              // yyyy-MM-dd HH:mm:ss UTC
QString adifDateHourMinute(const QDateTime& date);           // HH:mm UTC
QString adifDateHourMinuteSeconds(const QDateTime& date);    // HH:mm:ss UTC
QString clusterTime(const QDateTime& date);                  // HHmm UTC
QString localDateTime(const QDateTime& date);                // yyyy-MM-dd HH:mm local
// The start of the next whole second plus 1 ms.
QDateTime dateNextSecond();

// "yyyy-MM-dd HH:mm:ss" read in UTC; invalid for an empty text or one that does not fit the pattern.
QDateTime dateFromADIFString(const QString& text);
// Now, local, as "yyyyMMdd_HHmmss".
QString debugTimeStamp();
QString debugTimeStamp(const QDateTime& date);

}  // namespace zm
