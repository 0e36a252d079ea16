#pragma once
// The parts of the 2D map that change only with its width, image set or centre: the graticules, the
// boundary path, the country label placement, the grid-square records and the second observer.

#include "maps/CountryBoundaries.h"
#include "maps/MapGeometry.h"
#include "maps/MapPath.h"
#include "maps/MapRecords.h"

#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace zm {

// Whether the composite must be built again for the site's West longitude: the centre moves when
// the site's meridian (0..360) is more than 15 degrees from focusLongitude, or when there is no
// composite yet; focusLongitude then takes the new value.
bool mapNeedsRebuilding(double siteLongDegsWest, double& focusLongitude, bool compositeExists);

// The Maidenhead field grid (every 10 degrees of latitude, 20 of longitude) into fieldGrid and the
// 30-degree graticule into latLon; both emptied first, lines 0.33 wide. viewWidth wraps the meridians.
void constructGridsOnPaths(MapPath& fieldGrid, MapPath& latLon, const MapGeometry& geometry, double viewWidth);

// The boundary poly-lines; a step wider than viewWidth - 20 * scale crosses the seam and is moved.
void constructCountryBoundaries(MapPath& path, const CountryBoundaries& boundaries, const MapGeometry& geometry,
                                double viewWidth);

// Country label size in points for a map width.
int countryLabelSize(int mapWidth);

// Places the labels: anchors and text rectangles, sorted by rectangle y, and each label that meets
// one placed before it moved up by 0.75 of its height. measure gives a text's size.
void arrangeCountryLabels(std::vector<country>& countries, const MapGeometry& geometry,
                          const std::function<MapSize(const QString&)>& measure);

using GridSquareDictionary = std::map<QString, GridSquare>;
// Adds the 4-character square that holds the point (East longitude), once.
void addGridSquareToDictionaryEnclosingLatitude(GridSquareDictionary& squares, double latitude, double longitude,
                                                const MapGeometry& geometry);

// Where a grid-square label stands in its rectangle, for the whole text's size.
MapPoint gridSquareLabelPosition(const MapRect& rect, MapSize wholeTextSize, int mapWidth);

// The field labels: the 4-character locator and rectangle of each field's south-west square.
struct FieldLabel {
  QString locator;
  MapRect rect;
};
std::vector<FieldLabel> fieldLabelSquares(const MapGeometry& geometry);

// A cross of half-size 5 at the second observer (radians, East longitude); the path is emptied first.
void constructSecondObserver(MapPath& path, double latRads, double lonRads, const MapGeometry& geometry);

}  // namespace zm
