#pragma once
// Reference records of DXCC entity history and awards: the Club Log records, filled from XML through
// the reply reader's class tables and converting their texts in the setters, with their validity
// periods; and the plain summit, IOTA group and DXpedition records.

#include "foundation/XMLModelObject.h"

#include <QDateTime>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace zm {

// The earliest and latest dates a validity period can name (0001-01-01 and 4001-01-01, UTC).
QDateTime distantPast();
QDateTime distantFuture();

// "yyyy-MM-dd'T'HH:mm:ssZ" with the zone offset in the text ("+0000", also "+00:00" or "Z"); an invalid
// QDateTime (nothing) for an empty text or one that does not fit.
QDateTime dateWithClubLogString(const QString& text);
// The platform's reading of a text as a truth value: after blanks, a sign and zeros, Y, T or 1-9.
bool clubLogBool(const QString& text);

class club_log_entities : public XMLModelRecord<club_log_entities> {
 public:
  static const XMLModelClass& modelClass();
  void setEntities(const QString& text) { entities = text; }

  QVariant entities;
};

class club_log_entity : public XMLModelRecord<club_log_entity> {
 public:
  static const XMLModelClass& modelClass();

  void setAdifNumeric(const QString& text);
  void setName(const QString& text) { name = text; }
  void setPrefix(const QString& text) { prefix = text; }
  void setDeletedNumeric(const QString& text) { deleted = clubLogBool(text); }
  void setCqzNumeric(const QString& text);
  void setCont(const QString& text) { cont = text; }
  void setLongitudeNumeric(const QString& text);
  void setLatitudeNumeric(const QString& text);
  void setStartNumeric(const QString& text) { start_time = dateWithClubLogString(text); }
  void setEndNumeric(const QString& text) { end_time = dateWithClubLogString(text); }
  void setWhitelistNumeric(const QString& text) { whitelist = clubLogBool(text); }
  void setWhitelistStartNumeric(const QString& text) { whitelist_start = dateWithClubLogString(text); }
  void setWhitelistEndNumeric(const QString& text) { whitelist_end = dateWithClubLogString(text); }

  // Whether the date (now when invalid) lies in the period, both ends included; a missing end is open.
  bool validForDate(const QDateTime& date) const;

  int32_t adif = 0;
  QString name;
  QString prefix;
  bool deleted = false;
  int32_t cqz = 0;
  QString cont;
  double longitude = 0.0;
  double latitude = 0.0;
  QDateTime start_time = distantPast();
  QDateTime end_time = distantFuture();
  bool whitelist = false;
  QDateTime whitelist_start = distantPast();
  QDateTime whitelist_end = distantFuture();
};

// The fields of a prefix record; club_log_prefix and club_log_exception share them.
class ClubLogPrefixFields {
 public:
  void setAdifNumeric(const QString& text);
  void setCall(const QString& text) { call = text; }
  void setEntity(const QString& text) { entity = text; }
  void setCqz(const QString& text) { cqz = text; }
  void setCont(const QString& text) { cont = text; }
  void setLongitudeNumeric(const QString& text);
  void setLatitudeNumeric(const QString& text);
  void setStartNumeric(const QString& text) { start_time = dateWithClubLogString(text); }
  void setEndNumeric(const QString& text) { end_time = dateWithClubLogString(text); }

  QString call;
  QString entity;
  int32_t adif = 0;
  QString cqz;
  QString cont;
  double longitude = 0.0;
  double latitude = 0.0;
  QDateTime start_time = distantPast();
  QDateTime end_time = distantFuture();
};

class club_log_prefix : public XMLModelRecord<club_log_prefix>, public ClubLogPrefixFields {
 public:
  static const XMLModelClass& modelClass();
};

class club_log_exception : public XMLModelRecord<club_log_exception>, public ClubLogPrefixFields {
 public:
  static const XMLModelClass& modelClass();
};

class club_log_invalid : public XMLModelRecord<club_log_invalid> {
 public:
  static const XMLModelClass& modelClass();
  void setCall(const QString& text) { call = text; }
  void setStartNumeric(const QString& text) { start_time = dateWithClubLogString(text); }
  void setEndNumeric(const QString& text) { end_time = dateWithClubLogString(text); }

  QString call;
  QDateTime start_time = distantPast();
  QDateTime end_time = distantFuture();
};

class club_log_zone_exception : public XMLModelRecord<club_log_zone_exception> {
 public:
  static const XMLModelClass& modelClass();
  void setCall(const QString& text) { call = text; }
  void setZone(const QString& text) { zone = text; }
  void setStartNumeric(const QString& text) { start_time = dateWithClubLogString(text); }
  void setEndNumeric(const QString& text) { end_time = dateWithClubLogString(text); }

  QString call;
  QString zone;
  QDateTime start_time = distantPast();
  QDateTime end_time = distantFuture();
};

// Registers the five Club Log classes with the reply reader.
void registerClubLogClasses();

// ---------------------------------------------------------------------------------------------
// Plain award records

struct Summit {
  QString summitCode;
  QString summitName;
  QString latitude;
  QString longitude;
  QString grid;
  QDateTime activationDate;
  int32_t worked = 0;
  int32_t confirmed = 0;

  void resetValues() { worked = confirmed = 0; }
  // A real locator that is no placeholder, and a position in range that is not 0, 0.
  bool validGeo() const;
};

struct iota_award {
  QString iota_id;
  QString iota_prefix;
  QString iota_name;
  QSet<QString> calls;
  QString dxcc_num;
  QString confirmed_by;
  QRectF iotaRect;
  int32_t worked = 0;
  int32_t sent = 0;
  int32_t received = 0;

  void resetValues();
};

struct dxpedition {
  int32_t dxcc_id = 0;
  QString call;
  QString country;
  QString dxcc_str;
  QString notes;
  QString iota;
  QString cq_zone;
  QString lat;
  QString lon;
};

// The summit and park position test: grid, latitude and longitude texts.
bool validGeoPosition(const QString& grid, const QString& latitude, const QString& longitude);

}  // namespace zm
