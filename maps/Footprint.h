#pragma once
// The circle of ground points from which a body above the earth stands above the horizon: a
// satellite's footprint, and for the Sun the day-night terminator closed into the night side.
// Also the sub-lunar point from the sun-and-moon component.

#include "maps/MapGeometry.h"
#include "maps/MapPath.h"

#include <QDateTime>

#include <array>
#include <functional>

namespace zm {

inline constexpr double kMapEarthRadiusKm = 6378.16;

// Longitude West positive (-180..180), latitude, degrees.
struct BWLonLat {
  double longitude = 0;
  double latitude = 0;
};
using CoverageCircle = std::array<BWLonLat, 360>;

// The 360 points of the circle around a sub-satellite point (radians, longitude West positive) for a
// body at satAltitudeKm, seen from the height siteAltitudeKm. Only meaningful for an altitude above 0.
CoverageCircle coverageCirclePoints(double siteAltitudeKm, double satAltitudeKm, double subLatRads,
                                    double subLonWestRads);

// The footprint outline. Answers whether it is one closed piece (the satellite's coherent flag).
// collect, when given, receives every point's latitude and East longitude.
bool buildSatelliteShadowOnPath(MapPath& path, const CoverageCircle& points, const MapGeometry& geometry,
                                double lenLimit, const std::function<void(double lat, double lon)>& collect = {});

// The night polygon: the terminator with its seam crossings and the run over the pole edge, or
// around the whole frame when the outline so far holds the sub-solar point.
void buildSunShadowOnPath(MapPath& path, const CoverageCircle& points, double sunLatitude, double lenLimit,
                          const MapGeometry& geometry, MapPoint subSolarPoint, double frameWidth,
                          double frameHeight);

// The edge run of the night polygon: over the bottom edge when north, else over the top edge.
void closeSunCurve(MapPath& path, bool north, double y, double width, double height);

// Greenwich sidereal time in hours (0..24) from a Julian day.
double greenwichSiderealHours(double jd);
// Longitude (East positive, -180..180) under a right ascension (degrees) at a sidereal time (hours).
double sublunarLongitude(double rightAscensionDegs, double siderealHours);

struct SublunarPoint {
  int code = 0;          // the component's validation code; 0 when the point is valid
  double latitude = 0;   // degrees
  double longitude = 0;  // degrees, East positive
};
// The moon's topocentric declination and the longitude under its topocentric right ascension for the
// site (latitude, West longitude in degrees) at the instant (whole seconds, UTC).
SublunarPoint calculateSublunarPoint(const QDateTime& instant, double siteLatDegs, double siteLongDegsWest);

}  // namespace zm
