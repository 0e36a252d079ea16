/*
 * Turns degrees into map pixels and adds small marks to paths. forWidth fixes scale and shift,
 * which the conversions then only read.
 */
#include "maps/MapGeometry.h"

#include <cmath>

namespace zm {

MapGeometry MapGeometry::forWidth(int width, double focusLongitude) {
  MapGeometry g;
  g.frameWidth = width;
  g.scale = width / 360.0;
  g.offsetPixels = focusLongitude * g.scale;
  // totalMapRect reads frameWidth, so that has to be set before this.
  g.screenBounds = g.totalMapRect();
  return g;
}

// At width 720 and focusLongitude 90, longitude -90 gives 180 + 180 = 360, the middle; longitude
// 170 gives 700 + 180 = 880, wrapped to 160.
MapPoint MapGeometry::latLonToPoint(double latitude, double longitude) const {
  double x = (longitude + 180.0) * scale + offsetPixels;
  if (x > screenBounds.width) x -= screenBounds.width;
  return {x, (latitude + 90.0) * scale};
}

MapRect MapGeometry::latLonToGridRect(double latitude, double longitude) const {
  const MapPoint p1 = latLonToPoint(latitude, longitude);
  const MapPoint p2 = latLonToPoint(latitude + 1.0, longitude + 2.0);
  return {p1.x, p1.y, std::fabs(p2.x - p1.x), std::fabs(p2.y - p1.y)};
}

void drawCross(MapPath& path, double n, MapPoint p) {
  path.moveTo({p.x - n, p.y});
  path.lineTo({p.x + n, p.y});
  path.moveTo({p.x, p.y - n});
  path.lineTo({p.x, p.y + n});
}

void drawCircle(MapPath& path, double r, MapPoint p) { path.appendOval({p.x - r, p.y - r, 2 * r, 2 * r}); }

const std::array<std::pair<double, double>, 360>& sinCosTable() {
  // Built on the first call and shared by later ones.
  static const auto table = [] {
    std::array<std::pair<double, double>, 360> t{};
    for (int d = 0; d < 360; ++d) t[d] = {std::sin(d * M_PI / 180.0), std::cos(d * M_PI / 180.0)};
    return t;
  }();
  return table;
}

}  // namespace zm
