#include "contacts/callbook/CallbookRules.h"

#include "foundation/Maidenhead.h"
#include "foundation/StringAdditions.h"
#include "foundation/XMLReaderSAX.h"
#include "platform/LogEscape.h"
#include "platform/log.h"

#include <cmath>

namespace zm::callbook {

void commaJoin(QSOObject& qso, TextField field, const QString& text) {
  (qso.*field.set)(addWithOptionalComma((qso.*field.get)(), text));
}

void nonRedundantJoin(QSOObject& qso, TextField field, const QString& text) {
  (qso.*field.set)(addWithOptionalCommaIfNotRedundant((qso.*field.get)(), text));
}

bool positionFromCoordinates(QSOObject& qso, const QString& latitude, const QString& longitude) {
  const double lat = doubleValue(latitude);
  const double lon = doubleValue(longitude);
  // A reply is outside input: a position off the globe would reach the log and the locator.
  if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.0 || std::fabs(lon) > 180.0) {
    logLine(QStringLiteral("positionFromCoordinates:position out of range:[%1] [%2]")
                .arg(escapedForLog(latitude), escapedForLog(longitude)));
    return false;
  }
  qso.setLatitude(lat);
  qso.setLongitude(lon);
  // A position without a locator (out of range) leaves the grid as it was rather than emptying it.
  if (const QString grid = LatLon2Grid(true, lat, lon); !grid.isEmpty()) qso.setGrid(grid);
  return true;
}

bool positionFromGrid(QSOObject& qso, const QString& grid) {
  double lon = 0, lat = 0;
  if (Grid2LatLon(grid.toUpper(), &lon, &lat, 1) != 1) return false;
  if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.0 || std::fabs(lon) > 180.0) return false;
  qso.setLatitude(lat);
  qso.setLongitude(lon);
  return true;
}

ParsedRecords parseReply(const QByteArray& reply, const QHash<QString, QString>& map, bool* parsed) {
  XMLReaderSAX reader;
  reader.setModelObjectDictionary(map);
  const bool ok = reader.parseXMLData(reply);
  if (parsed) *parsed = ok;
  return reader.parsedModelObjects();
}

}  // namespace zm::callbook
