#pragma once
// The country boundary poly-lines of an ESRI shapefile of PolyLine records (.shp only).

#include <QString>

#include <memory>
#include <vector>

namespace zm {

struct BoundaryPoint {
  double x = 0;  // longitude, East positive, degrees
  double y = 0;  // latitude, degrees
};
using BoundaryPolyline = std::vector<BoundaryPoint>;
using CountryBoundaries = std::vector<BoundaryPolyline>;
using CountryBoundariesPtr = std::shared_ptr<const CountryBoundaries>;

// The resource "110m_admin_0_boundary_lines_land.shp" in the resources folder "boundaries"; empty,
// silently, when it is not there. Every failure is logged and returns what was read before it.
CountryBoundaries readCountryBoundaries();
// The same reader for a file of one's choice.
CountryBoundaries readCountryBoundariesFromFile(const QString& path);
// Where the resource lies.
QString countryBoundariesResourcePath();

}  // namespace zm
