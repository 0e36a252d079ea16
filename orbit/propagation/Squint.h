#pragma once
// Antenna squint: the angle at the satellite between the line to the station and the bore sight of
// its antenna, worked in the globe's frame (distances in Earth radii, single precision). Also the
// site's and the sub-satellite point's places on the unit globe.

#include "orbit/model/SatelliteObject.h"
#include "platform/geom3d.h"

namespace zm::orbit {

// The point on the unit globe (times distance) at geocentric latitude and West longitude (radians).
geom3d::Point3D globePoint(double latRads, double longWestRads, double distance = 1.0);

struct SquintInputs {
  double subSatPtLatitudeRads = 0;
  double subSatPtLongitudeRads = 0;  // West
  double satOrbitRadius = 0;         // km
  double meanAnomaly = 0;            // radians
  double trueAnomaly = 0;            // radians
  double bLatDegs = 0, bLonDegs = 0;
  double inclination = 0;            // radians
};
SquintInputs squintInputsOf(const SatelliteObject& sat);

struct SquintResult {
  double squintRads = 0;
  Point3f boreSiteEndPosition;  // the sub-satellite point on the globe's surface
};
SquintResult calcSquintAngle(const geom3d::Point3D& sitePoint, const SquintInputs& sat);

}  // namespace zm::orbit
