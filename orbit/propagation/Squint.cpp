/*
 * Finds the angle at a satellite between its antenna's bore sight and the line to a station, by
 * rotating points and vectors on a globe of radius 1. squintInputsOf copies the numbers needed,
 * and calcSquintAngle works from that copy alone, expecting a site point in the frame that
 * globePoint produces. Nothing is kept between calls.
 */
#include "orbit/propagation/Squint.h"

#include "orbit/propagation/Propagation.h"

#include <algorithm>
#include <cmath>

namespace zm::orbit {

using namespace geom3d;

geom3d::Point3D globePoint(double latRads, double longWestRads, double distance) {
  const Matrix4x4 a = rotateAboutPoint({}, static_cast<float>(-latRads), static_cast<float>(kPi - longWestRads), 0);
  return transform(Point3D{0, 0, static_cast<float>(distance)}, a);
}

SquintInputs squintInputsOf(const SatelliteObject& sat) {
  SquintInputs in;
  in.subSatPtLatitudeRads = sat.subSatPtLatitudeRads;
  in.subSatPtLongitudeRads = sat.subSatPtLongitudeRads;
  in.satOrbitRadius = sat.satOrbitRadius;
  in.meanAnomaly = sat.meanAnomaly;
  in.trueAnomaly = sat.trueAnomaly;
  in.bLatDegs = sat.bLatDegs;
  in.bLonDegs = sat.bLonDegs;
  in.inclination = sat.satKep.inclination;
  return in;
}

SquintResult calcSquintAngle(const geom3d::Point3D& sitePoint, const SquintInputs& s) {
  const Matrix4x4 a = rotateAboutPoint({}, static_cast<float>(-s.subSatPtLatitudeRads),
                                       static_cast<float>(kPi - s.subSatPtLongitudeRads), 0);
  // The orbit radius is turned into Earth radii to match the site point: 12756.32 km gives 2.
  const Point3D satellite = transform(Point3D{0, 0, static_cast<float>(s.satOrbitRadius / kEarthRadiusKm)}, a);
  const Point3D surface = transform(Point3D{0, 0, 1}, a);
  const Matrix4x4 b = rotateAboutPoint({}, static_cast<float>(-s.inclination * (s.meanAnomaly / 360.0) * kRadsPerDegree),
                                       static_cast<float>((kPi - s.trueAnomaly) + s.bLonDegs * kRadsPerDegree),
                                       static_cast<float>(s.bLatDegs * kRadsPerDegree));
  Vector3D bore = normalize(transform(vectorSet(0, 0, -1), a));
  bore = normalize(transform(bore, b));
  const Vector3D toSite = normalize(subtract(sitePoint, satellite));
  // Rounding can push the dot product of two unit vectors just past 1 or -1, where acos gives NaN,
  // so both ends are clamped.
  const float cosine = std::min(dot(toSite, bore), 1.0f);
  SquintResult r;
  r.squintRads = std::acos(std::max(cosine, -1.0f));
  r.boreSiteEndPosition = {surface.x, surface.y, surface.z};
  return r;
}

}  // namespace zm::orbit
