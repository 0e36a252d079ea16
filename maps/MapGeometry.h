#pragma once
// The 2D map's projection: an equirectangular picture W pixels wide and W/2 high, shifted right by
// offsetPixels and wrapped so that the site's meridian runs through the middle. Origin bottom left,
// y upward; longitudes East positive unless a name says West.

#include "maps/MapPath.h"
#include "maps/MapRecords.h"

#include <array>
#include <utility>

namespace zm {

struct MapGeometry {
  int frameWidth = 0;          // W
  double scale = 0;            // W / 360, pixels per degree
  double offsetPixels = 0;     // focusLongitude * scale
  MapRect screenBounds;        // the view's bounds as last read

  static MapGeometry forWidth(int width, double focusLongitude = 0);

  // The point of a latitude and East longitude; x wraps once at the bounds' width.
  MapPoint latLonToPoint(double latitude, double longitude) const;
  // A 2 x 1 degree square from its south-west corner; the width is taken between the wrapped corners.
  MapRect latLonToGridRect(double latitude, double longitude) const;
  MapRect totalMapRect() const { return {0, 0, double(frameWidth), frameWidth * 0.5}; }
};

// West positive (0..360 or -180..180) to East positive.
inline double westToEastLongitude(double west) { return west > 180.0 ? 360.0 - west : -west; }

// A cross of half-size n at p: the horizontal stroke, then the vertical one.
void drawCross(MapPath& path, double n, MapPoint p);
// The oval inscribed in the square of radius r around p.
void drawCircle(MapPath& path, double r, MapPoint p);

// Whole-degree sines and cosines, d = 0..359.
const std::array<std::pair<double, double>, 360>& sinCosTable();

}  // namespace zm
