#pragma once
// Small value records shared by the 2D map and its neighbours: a text label, a named Maidenhead
// square, a country label, one great-circle point and a footprint point. Plain data, no locks.
// Degrees throughout, longitudes East positive; map positions in the map's pixels, origin at the
// bottom left, y upward.

#include "foundation/KeyedArchive.h"

#include <QString>

#include <optional>

namespace zm {

struct MapPoint {
  double x = 0, y = 0;
  bool operator==(const MapPoint&) const = default;
};

struct MapSize {
  double width = 0, height = 0;
  bool operator==(const MapSize&) const = default;
};

struct MapRect {
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const MapRect&) const = default;
  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  bool isEmpty() const { return width <= 0 || height <= 0; }
  // Open intersection, as the drawing back end tests it: rectangles that only touch do not meet.
  bool intersects(const MapRect& o) const {
    return !isEmpty() && !o.isEmpty() && x < o.maxX() && o.x < maxX() && y < o.maxY() && o.y < maxY();
  }
  bool contains(const MapPoint& p) const { return p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY(); }
  MapRect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
};

// A text label on the map or the pass chart.
struct ZMLabel {
  bool mainSat = false;
  // 0 light grey, 1 the text colour, 2 blue, 3 the "orange" attributes (red text); others: no copy.
  int color = 0;
  MapPoint point;                 // lower-left corner of the text
  MapSize dropShadowOffsetSize;
  double dropShadowRadius = 0;
  QString name;
};

// A named Maidenhead square; latitude and longitude of its south-west corner.
struct GridSquare {
  GridSquare() = default;
  GridSquare(double latitude, double longitude, const QString& gridSquareName, const QString& description)
      : gridSquareName(gridSquareName), latitude(latitude), longitude(longitude), description(description) {}

  QString gridSquareName;
  double latitude = 0;
  double longitude = 0;  // East positive
  MapRect gridRect;      // set by the map
  QString description;
};

// A country label. Filled from the reference data; the map places it (labelRect, countryPoint).
struct country {
  QString abbreviation;
  QString country;
  double latitude = 0;
  double longitude = 0;  // East positive
  MapRect labelRect;
  MapPoint countryPoint;
};

// One point of a great-circle path.
struct greatCircleSegment {
  double longitude = 0.0;  // East positive
  double latitude = 0.0;

  static constexpr const char* kClassName = "greatCircleSegment";
  // Archived as the doubles "longitude" then "latitude".
  KeyedObject encode() const;
  // Nothing when either key is missing or not a number.
  static std::optional<greatCircleSegment> decode(const KeyedObject& object);
};

struct FootprintPoint {
  MapPoint point;
  // -1 when this x is less than the other's, 1 when greater, 0 otherwise (also for NaN).
  int sortByX(const FootprintPoint& other) const;
};

}  // namespace zm
