#include "contacts/callbook/CallbookRules.h"

#include "foundation/Maidenhead.h"
#include "foundation/StringAdditions.h"
#include "foundation/XMLReaderSAX.h"

namespace zm::callbook {

void commaJoin(QSOObject& qso, TextField field, const QString& text) {
  (qso.*field.set)(addWithOptionalComma((qso.*field.get)(), text));
}

void nonRedundantJoin(QSOObject& qso, TextField field, const QString& text) {
  (qso.*field.set)(addWithOptionalCommaIfNotRedundant((qso.*field.get)(), text));
}

void positionFromCoordinates(QSOObject& qso, const QString& latitude, const QString& longitude) {
  const double lat = doubleValue(latitude);
  const double lon = doubleValue(longitude);
  qso.setLatitude(lat);
  qso.setLongitude(lon);
  // A position without a locator (out of range) leaves the grid as it was rather than emptying it.
  if (const QString grid = LatLon2Grid(true, lat, lon); !grid.isEmpty()) qso.setGrid(grid);
}

bool positionFromGrid(QSOObject& qso, const QString& grid) {
  double lon = 0, lat = 0;
  if (Grid2LatLon(grid.toUpper(), &lon, &lat, 1) != 1) return false;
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
