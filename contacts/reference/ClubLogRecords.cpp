/*
 * Turns the texts of Club Log XML elements into typed records and tests dates and positions
 * against them. Each record class supplies a table that pairs an element name with a setter;
 * registerClubLogClasses hands these tables to the XML reader, which must happen before that
 * reader can fill the records. The setters convert as they store, through the date, truth value
 * and number helpers, so the records hold dates and numbers rather than raw text. validForDate
 * then works on the stored period. The position test stands apart from the XML and serves summits
 * and parks alike.
 */
#include "contacts/reference/ClubLogRecords.h"

#include "foundation/ContactFields.h"
#include "foundation/Maidenhead.h"
#include "foundation/StringAdditions.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace zm {

// Stands for an open start. It is an ordinary valid date, so a period without a start compares
// like one that has it.
QDateTime distantPast() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC); }

QDateTime distantFuture() { return QDateTime(QDate(4001, 1, 1), QTime(0, 0), Qt::UTC); }

// The text is matched whole, then its date and time are checked as calendar values, and last the
// zone offset is taken off to give UTC. An invalid QDateTime comes back at the first step that
// fails, and validForDate reads that as an open end.
QDateTime dateWithClubLogString(const QString& text) {
  if (text.isEmpty()) return QDateTime();
  static const QRegularExpression pattern(
      QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(Z|[+-]\\d{2}:?\\d{2})$"));
  const QRegularExpressionMatch m = pattern.match(text);
  if (!m.hasMatch()) return QDateTime();
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
  // The pattern checks only the count of digits, so month 13, 30 February or hour 24 gets this far
  // and is turned away here.
  if (!date.isValid() || !time.isValid()) return QDateTime();
  int offsetSeconds = 0;
  const QString zone = m.captured(7);
  if (zone != QLatin1String("Z")) {
    // Without the colon both zone forms have the same layout: "+05:30" becomes "+0530", with the
    // hours at index 1 and the minutes at index 3.
    const QString digits = QString(zone).remove(u':');
    const int hours = digits.mid(1, 2).toInt();
    const int minutes = digits.mid(3, 2).toInt();
    if (hours > 23 || minutes > 59) return QDateTime();
    offsetSeconds = (hours * 3600 + minutes * 60) * (zone.startsWith(u'-') ? -1 : 1);
  }
  // A zone ahead of UTC shows a later clock, so its offset is subtracted.
  // "2020-01-01T00:00:00+0530" has an offset of 19800 s and gives 2019-12-31 18:30:00 UTC.
  return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

bool clubLogBool(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && (text.at(i) == u' ' || text.at(i) == u'\t')) ++i;
  // One sign at most is skipped; a second one becomes the deciding character and makes the result
  // false.
  if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) ++i;
  while (i < n && text.at(i) == u'0') ++i;
  // The text was empty or held nothing beyond blanks, a sign and zeros, as "0" or "-00" do.
  if (i >= n) return false;
  const QChar c = text.at(i);
  // The first remaining character alone decides: "007" stops at 7 and is true, "10" stops at 1 and
  // is true, "No" stops at N and is false.
  return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

// ---------------------------------------------------------------------------------------------

const XMLModelClass& club_log_entities::modelClass() {
  // The static table is built on the first call and the same object is returned afterwards, so the
  // returned reference stays valid until the program ends. The other modelClass methods work the
  // same way.
  static const XMLModelClass cls = XMLModelClassBuilder<club_log_entities>("club_log_entities")
                                       .element("entities", "setEntities", &club_log_entities::setEntities)
                                       .build();
  return cls;
}

// The numeric setters convert at once, so the original text of the element is not kept.
void club_log_entity::setAdifNumeric(const QString& text) { adif = intValue(text); }
void club_log_entity::setCqzNumeric(const QString& text) { cqz = intValue(text); }
void club_log_entity::setLongitudeNumeric(const QString& text) { longitude = doubleValue(text); }
void club_log_entity::setLatitudeNumeric(const QString& text) { latitude = doubleValue(text); }

// Compares with start_time and end_time alone; the deleted flag and the whitelist period play no
// part in the answer.
bool club_log_entity::validForDate(const QDateTime& date) const {
  const QDateTime d = date.isValid() ? date : QDateTime::currentDateTimeUtc();
  // The members start out as the distant dates, but a setter given an empty or unreadable text
  // replaces them with an invalid QDateTime. The check is repeated here so that such a period
  // still counts as open.
  const QDateTime from = start_time.isValid() ? start_time : distantPast();
  const QDateTime to = end_time.isValid() ? end_time : distantFuture();
  // QDateTime compares instants, so a date given in local time is measured correctly against the
  // UTC ends.
  return d >= from && d <= to;
}

const XMLModelClass& club_log_entity::modelClass() {
  using E = club_log_entity;
  // The element names must match the XML exactly as written there, which is why "long" and "cont"
  // differ from the member names. An element absent from a record leaves its member at the
  // default.
  static const XMLModelClass cls = XMLModelClassBuilder<E>("club_log_entity")
                                       .element("adif", "setAdifNumeric", &E::setAdifNumeric)
                                       .element("name", "setName", &E::setName)
                                       .element("prefix", "setPrefix", &E::setPrefix)
                                       .element("deleted", "setDeletedNumeric", &E::setDeletedNumeric)
                                       .element("cqz", "setCqzNumeric", &E::setCqzNumeric)
                                       .element("cont", "setCont", &E::setCont)
                                       .element("long", "setLongitudeNumeric", &E::setLongitudeNumeric)
                                       .element("lat", "setLatitudeNumeric", &E::setLatitudeNumeric)
                                       .element("start", "setStartNumeric", &E::setStartNumeric)
                                       .element("end", "setEndNumeric", &E::setEndNumeric)
                                       .element("whitelist", "setWhitelistNumeric", &E::setWhitelistNumeric)
                                       .element("whitelist_start", "setWhitelistStartNumeric",
                                                &E::setWhitelistStartNumeric)
                                       .element("whitelist_end", "setWhitelistEndNumeric", &E::setWhitelistEndNumeric)
                                       .build();
  return cls;
}

void ClubLogPrefixFields::setAdifNumeric(const QString& text) { adif = intValue(text); }
void ClubLogPrefixFields::setLongitudeNumeric(const QString& text) { longitude = doubleValue(text); }
void ClubLogPrefixFields::setLatitudeNumeric(const QString& text) { latitude = doubleValue(text); }

namespace {

// Builds the table for both record types that inherit ClubLogPrefixFields, so a field added there
// needs one new line here. The word "template" before each element call is required because the
// builder's type depends on T.
template <class T>
XMLModelClass prefixClass(const char* name) {
  return XMLModelClassBuilder<T>(name)
      .template element<const QString&>("call", "setCall", &T::setCall)
      .template element<const QString&>("entity", "setEntity", &T::setEntity)
      .template element<const QString&>("adif", "setAdifNumeric", &T::setAdifNumeric)
      .template element<const QString&>("cqz", "setCqz", &T::setCqz)
      .template element<const QString&>("cont", "setCont", &T::setCont)
      .template element<const QString&>("long", "setLongitudeNumeric", &T::setLongitudeNumeric)
      .template element<const QString&>("lat", "setLatitudeNumeric", &T::setLatitudeNumeric)
      .template element<const QString&>("start", "setStartNumeric", &T::setStartNumeric)
      .template element<const QString&>("end", "setEndNumeric", &T::setEndNumeric)
      .build();
}

}  // namespace

const XMLModelClass& club_log_prefix::modelClass() {
  // The table is shared in content but not in identity: club_log_prefix and club_log_exception
  // each get their own object under their own name.
  static const XMLModelClass cls = prefixClass<club_log_prefix>("club_log_prefix");
  return cls;
}

const XMLModelClass& club_log_exception::modelClass() {
  static const XMLModelClass cls = prefixClass<club_log_exception>("club_log_exception");
  return cls;
}

const XMLModelClass& club_log_invalid::modelClass() {
  using E = club_log_invalid;
  // An invalid-call record carries only a call and its period, with no entity or position to
  // convert.
  static const XMLModelClass cls = XMLModelClassBuilder<E>("club_log_invalid")
                                       .element("call", "setCall", &E::setCall)
                                       .element("start", "setStartNumeric", &E::setStartNumeric)
                                       .element("end", "setEndNumeric", &E::setEndNumeric)
                                       .build();
  return cls;
}

const XMLModelClass& club_log_zone_exception::modelClass() {
  using E = club_log_zone_exception;
  // The zone is stored as text through setZone, unlike the cqz of club_log_entity, which becomes a
  // number.
  static const XMLModelClass cls = XMLModelClassBuilder<E>("club_log_zone_exception")
                                       .element("call", "setCall", &E::setCall)
                                       .element("zone", "setZone", &E::setZone)
                                       .element("start", "setStartNumeric", &E::setStartNumeric)
                                       .element("end", "setEndNumeric", &E::setEndNumeric)
                                       .build();
  return cls;
}

// Registration is per class, so a new record type needs its own line here besides its modelClass.
void registerClubLogClasses() {
  registerXMLModelClass<club_log_entities>();
  registerXMLModelClass<club_log_entity>();
  registerXMLModelClass<club_log_prefix>();
  registerXMLModelClass<club_log_exception>();
  registerXMLModelClass<club_log_invalid>();
  registerXMLModelClass<club_log_zone_exception>();
}

// ---------------------------------------------------------------------------------------------

bool validGeoPosition(const QString& grid, const QString& latitude, const QString& longitude) {
  // The locator is tested first, so a placeholder or malformed grid fails whatever the coordinates
  // say.
  if (zeroGrid(grid) || !validateAnyGrid(grid)) return false;
  const double lat = doubleValue(latitude);
  const double lon = doubleValue(longitude);
  if (std::fabs(lat) > 90.0 || std::fabs(lon) > 180.0) return false;
  // Only both values at zero mean a position was not given. Latitude 0 with longitude 10 is a real
  // point on the equator and passes.
  return !(lat == 0.0 && lon == 0.0);
}

bool Summit::validGeo() const { return validGeoPosition(grid, latitude, longitude); }

// Clears the tallies and the calls behind them but keeps the group's identity (iota_id,
// iota_prefix, iota_name, dxcc_num and iotaRect), so the record can be counted afresh.
void iota_award::resetValues() {
  worked = sent = received = 0;
  confirmed_by = QString("");
  calls.clear();
}

}  // namespace zm
