/*
 * Converts a great-circle point to and from a keyed object and compares footprint points by x.
 * encode and decode must use the same two key names.
 */
#include "maps/MapRecords.h"

#include <QVariant>

namespace zm {

KeyedObject greatCircleSegment::encode() const {
  KeyedObject object;
  object.className = kClassName;
  object.fields.insert(QStringLiteral("longitude"), longitude);
  object.fields.insert(QStringLiteral("latitude"), latitude);
  return object;
}

std::optional<greatCircleSegment> greatCircleSegment::decode(const KeyedObject& object) {
  const QVariant lon = object.fields.value(QStringLiteral("longitude"));
  const QVariant lat = object.fields.value(QStringLiteral("latitude"));
  bool okLon = false, okLat = false;
  greatCircleSegment s;
  s.longitude = lon.toDouble(&okLon);
  s.latitude = lat.toDouble(&okLat);
  if (!okLon || !okLat) return std::nullopt;
  return s;
}

int FootprintPoint::sortByX(const FootprintPoint& other) const {
  if (point.x < other.point.x) return -1;
  if (point.x > other.point.x) return 1;
  return 0;
}

}  // namespace zm
