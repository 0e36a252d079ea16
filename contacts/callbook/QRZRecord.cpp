/*
 * Describes how a QRZ station element fills the record and judges whether its location can be
 * used. checkGeolocValidity takes the source named in geoloc, tests the position, grid or entity
 * number that source depends on, and returns the matching code. Every refusal gives GeolocNone, so
 * a caller needs to test for only one failure value.
 */
#include "contacts/callbook/QRZRecord.h"

#include "foundation/ContactFields.h"
#include "foundation/StringAdditions.h"

#include <cmath>

namespace zm {

const XMLModelClass& QRZRecord::modelClass() {
  using Self = QRZRecord;
  // The elements spelled out here are those whose names differ from their fields, such as
  // "u_views" for views.
  static const XMLModelClass cls = XMLModelClassBuilder<Self>(QStringLiteral("QRZRecord"))
      ZM_QRZ_RECORD_FIELDS(ZM_REPLY_ELEMENT)
      .element(QStringLiteral("class"), QStringLiteral("setLicense_class"), &Self::setLicense_class)
      .element(QStringLiteral("u_views"), QStringLiteral("setViews"), &Self::setViews)
      .element(QStringLiteral("MSA"), QStringLiteral("setMsa"), &Self::setMsa)
      .element(QStringLiteral("AreaCode"), QStringLiteral("setAreaCode"), &Self::setAreaCode)
      .element(QStringLiteral("TimeZone"), QStringLiteral("setTimeZone"), &Self::setTimeZone)
      .element(QStringLiteral("GMTOffset"), QStringLiteral("setGmtOffset"), &Self::setGmtOffset)
      .element(QStringLiteral("DST"), QStringLiteral("setDst"), &Self::setDst)
      .build();
  return cls;
}

void QRZRecord::logGeolocError(const QVariant&, const QString&, const QString&) const {}

int QRZRecord::checkGeolocValidity(const QVariant& query, int spotDxcc, bool geolocDebug) const {
  // Returns GeolocNone whether or not debugging is on, so each refusal below can give its reason
  // and its result in one expression. The query is used only for that report.
  auto report = [&](const QString& message) {
    if (geolocDebug) logGeolocError(query, geoloc_, message);
    return GeolocNone;
  };
  const double latitude = doubleValue(lat_);
  const double longitude = doubleValue(lon_);
  // The limits themselves are allowed. Exactly 0, 0 counts as no position, while latitude 0 with
  // longitude 10 passes.
  const bool validPosition = std::fabs(latitude) <= 90.0 && std::fabs(longitude) <= 180.0 &&
                             !(latitude == 0.0 && longitude == 0.0);
  const bool usableGrid = !zeroGrid(grid_);  // an empty grid is no placeholder
  auto invalidPosition = [&] {
    return report(QStringLiteral("invalid lat-lon [%1 %2] Grid:[%3]").arg(lat_, lon_, grid_));
  };

  if (geoloc_.isEmpty()) return report(QStringLiteral("null geoloc"));
  if (geoloc_ == QLatin1String("user")) return validPosition ? GeolocUser : invalidPosition();
  if (geoloc_ == QLatin1String("grid"))
    return usableGrid ? GeolocGrid : report(QStringLiteral("invalid Grid:[%1]").arg(grid_));
  // A zip source is accepted on either a valid position or a usable grid; the state and geocode
  // sources need the position.
  if (geoloc_ == QLatin1String("zip")) return validPosition || usableGrid ? GeolocZip : invalidPosition();
  if (geoloc_ == QLatin1String("state")) return validPosition ? GeolocState : invalidPosition();
  if (geoloc_ == QLatin1String("geocode")) return validPosition ? GeolocGeocode : invalidPosition();
  if (geoloc_ == QLatin1String("dxcc")) {
    if (dxcc_.isEmpty()) return report(QStringLiteral("no dxcc"));
    const int q = intValue(dxcc_);
    // Entities too large for their centre to stand for a station's position.
    const bool areaTooBig = spotDxcc == 0 || spotDxcc == 1 || spotDxcc == 15 || spotDxcc == 54 || spotDxcc == 291 ||
                            spotDxcc == 318 || spotDxcc == 324;
    // The record's entity must match the spot's and not be on the list above: 230 against 230
    // gives GeolocDxcc, but 291 against 291 is refused.
    if (q == spotDxcc && !areaTooBig) return GeolocDxcc;
    return report(QString::asprintf("qrz: %03d spot: %03d invalid or geographical area too big", q, spotDxcc));
  }
  if (geoloc_ == QLatin1String("none")) return report(QStringLiteral("no geoloc"));
  return report(QStringLiteral("unknown geoloc"));
}

}  // namespace zm
