/*
 * Fills paths, labels and grid-square records in map pixels from a MapGeometry the caller hands
 * in. The builders keep no state of their own: positions hold only for the geometry used, so a new
 * width or centre calls for a new run. mapNeedsRebuilding settles when the centre moves, and the
 * West longitude it stores is in the form MapGeometry::forWidth takes. The path builders empty
 * their paths first; the grid-square dictionary is only added to.
 */
#include "maps/MapComposite.h"

#include "foundation/Maidenhead.h"
#include "platform/log.h"

#include <algorithm>
#include <cmath>

namespace zm {

bool mapNeedsRebuilding(double siteLongDegsWest, double& focusLongitude, bool compositeExists) {
  // fmod keeps the sign of its operand, so 360 is added first: -10 becomes 350, and 370 becomes
  // 10.
  const double l = std::fmod(siteLongDegsWest + 360.0, 360.0);
  if (std::fabs(l - focusLongitude) <= 15.0 && compositeExists) return false;
  focusLongitude = l;
  return true;
}

namespace {

// Steps count degrees from the bottom and left edges, not latitudes and longitudes. At width 720
// with offsetPixels 180, step 300 lands at 600 + 180 = 780 and wraps to 60.
void gridLines(MapPath& path, const MapGeometry& g, double w, int latStep, int lonStep) {
  const MapRect b = g.screenBounds;
  for (int i = latStep; i < 180; i += latStep) {
    const double y = i * g.scale + b.y;
    path.moveTo({b.x, y});
    path.lineTo({b.x + b.width, y});
  }
  for (int i = lonStep; i <= 360; i += lonStep) {
    double x = i * g.scale + b.x + g.offsetPixels;
    if (x > w) x -= w;
    path.moveTo({x, b.y});
    path.lineTo({x, b.y + b.height});
  }
  path.lineWidth = 0.33;
}

}  // namespace

void constructGridsOnPaths(MapPath& fieldGrid, MapPath& latLon, const MapGeometry& g, double w) {
  fieldGrid.removeAllPoints();
  latLon.removeAllPoints();
  gridLines(fieldGrid, g, w, 10, 20);
  gridLines(latLon, g, w, 30, 30);
}

void constructCountryBoundaries(MapPath& path, const CountryBoundaries& boundaries, const MapGeometry& g,
                                double w) {
  path.removeAllPoints();
  // The limit equals 340 degrees of longitude. At width 720 it is 680, so a step from x 718 to x 2
  // starts a new stroke instead of a line across the whole map.
  const double limit = w - 20.0 * g.scale;
  for (const auto& line : boundaries) {
    MapPoint previous{};
    bool first = true;
    for (const auto& p : line) {
      const MapPoint q = g.latLonToPoint(p.y, p.x);
      if (first || std::fabs(q.x - previous.x) > limit)
        path.moveTo(q);
      else
        path.lineTo(q);
      first = false;
      previous = q;
    }
  }
}

int countryLabelSize(int mapWidth) {
  switch (mapWidth) {
    case 2048: return 11;
    case 4096: return 13;
    case 8192: return 15;
    default: return 9;
  }
}

void arrangeCountryLabels(std::vector<country>& countries, const MapGeometry& g,
                          const std::function<MapSize(const QString&)>& measure) {
  for (auto& c : countries) {
    // A nameless entry keeps the rectangle it had and still takes part in the sort; an empty
    // rectangle meets no other.
    if (c.country.isEmpty()) continue;
    c.countryPoint = g.latLonToPoint(c.latitude, c.longitude);
    const MapSize s = measure(c.country);
    c.labelRect = {c.countryPoint.x - s.width / 2, c.countryPoint.y - s.height / 2, s.width, s.height};
  }
  std::stable_sort(countries.begin(), countries.end(),
                   [](const country& a, const country& b) { return a.labelRect.y < b.labelRect.y; });
  // Each label is tested only against those before it, whose places are final by then. With b.y
  // 100 and a height of 12, a label that meets b goes to 109, so a quarter of its height may still
  // overlap.
  for (size_t i = 0; i < countries.size(); ++i) {
    MapRect& a = countries[i].labelRect;
    for (size_t j = 0; j < i; ++j) {
      const MapRect& b = countries[j].labelRect;
      if (a.intersects(b)) a.y = b.y + 0.75 * a.height;
    }
  }
}

void addGridSquareToDictionaryEnclosingLatitude(GridSquareDictionary& squares, double latitude, double longitude,
                                                const MapGeometry& g) {
  const QString name = LatLon2Grid(false, latitude, longitude).left(4).toUpper();
  if (name.isEmpty()) {
    logf("addGridSquareToDictionaryEnclosingLatitude:empty grid for lat:[%f] lon:[%f]", latitude, longitude);
    return;
  }
  // A square already present keeps the gridRect of the geometry it was added with.
  if (squares.count(name)) return;
  double cornerLon = 0, cornerLat = 0;
  if (Grid2LatLon(name, &cornerLon, &cornerLat, 0) != 1) {
    logLine(QStringLiteral("addGridSquareToDictionaryEnclosingLatitude:invalid grid:[%1]").arg(name));
    return;
  }
  GridSquare square(cornerLat, cornerLon, name, QString());
  square.gridRect = g.latLonToGridRect(cornerLat, cornerLon);
  squares.emplace(name, square);
}

MapPoint gridSquareLabelPosition(const MapRect& r, MapSize s, int mapWidth) {
  const bool centred = mapWidth == 4096 || mapWidth == 8192;
  const double x = centred ? r.x + r.width / 2 - s.width / 2 : r.x + 2;
  const double y = mapWidth == 4096 ? r.y + 1 : mapWidth == 8192 ? r.y + 2 : r.y;
  return {x, y};
}

std::vector<FieldLabel> fieldLabelSquares(const MapGeometry& g) {
  std::vector<FieldLabel> out;
  // The loops stop one field short of the north and east edges, since each value is a south-west
  // corner: 18 by 18 fields.
  for (int lat = -90; lat <= 80; lat += 10)
    for (int lon = -180; lon <= 160; lon += 20)
      out.push_back({LatLon2Grid(false, lat, lon).left(4), g.latLonToGridRect(lat, lon)});
  return out;
}

void constructSecondObserver(MapPath& path, double latRads, double lonRads, const MapGeometry& g) {
  path.removeAllPoints();
  drawCross(path, 5, g.latLonToPoint(latRads * 180.0 / M_PI, lonRads * 180.0 / M_PI));
}

}  // namespace zm
