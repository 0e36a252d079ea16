// The bore sight of an antenna attitude (BLat, BLon): the direction from the satellite to the Earth's
// centre turned about the fixed y axis by BLon (with the true anomaly), then about the fixed z axis
// by BLat, each right-handed. A satellite over latitude 0, 180 degrees West sits on the globe's +z
// axis with no rotation of its own, so the bore sight is known in closed form.

#include "orbit/propagation/Propagation.h"
#include "orbit/propagation/Squint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zm::orbit {
namespace {

TEST(SquintBoresight, AttitudeTurnsTheBoreSight) {
  SquintInputs s;
  s.subSatPtLatitudeRads = 0;
  s.subSatPtLongitudeRads = kPi;  // the satellite on +z
  s.satOrbitRadius = 2 * kEarthRadiusKm;
  s.trueAnomaly = kPi;  // with mean anomaly 0: no turn besides the attitude
  s.meanAnomaly = 0;
  s.inclination = 0.7;
  const geom3d::Point3D satellite{0, 0, 2};
  struct Row {
    double bLat, bLon;
    geom3d::Point3D boreSight;  // unit direction expected
  };
  // Nadir (0, 0, -1); BLon 90 turns it about y to (-1, 0, 0); BLat 90 then turns that about z to
  // (0, -1, 0); BLon -90 gives (1, 0, 0) and BLat 90 turns it to (0, 1, 0); BLat alone leaves the
  // nadir. BLon 30: (-sin 30, 0, -cos 30).
  const Row rows[] = {
      {0, 0, {0, 0, -1}},     {0, 90, {-1, 0, 0}},   {90, 90, {0, -1, 0}},
      {90, -90, {0, 1, 0}},   {45, 0, {0, 0, -1}},   {0, 30, {-0.5, 0, -0.8660254}},
      {180, 90, {1, 0, 0}},
  };
  for (const Row& row : rows) {
    s.bLatDegs = row.bLat;
    s.bLonDegs = row.bLon;
    // A station along the bore sight sees no squint; one along the other axes sees the angle between.
    const geom3d::Point3D along{satellite.x + row.boreSight.x, satellite.y + row.boreSight.y,
                                satellite.z + row.boreSight.z};
    EXPECT_NEAR(calcSquintAngle(along, s).squintRads, 0, 2e-3) << row.bLat << " " << row.bLon;
    for (const geom3d::Point3D& direction : {geom3d::Point3D{1, 0, 0}, geom3d::Point3D{0, 1, 0},
                                             geom3d::Point3D{0, 0, -1}}) {
      const geom3d::Point3D site{satellite.x + direction.x, satellite.y + direction.y, satellite.z + direction.z};
      const double cosine =
          direction.x * row.boreSight.x + direction.y * row.boreSight.y + direction.z * row.boreSight.z;
      EXPECT_NEAR(calcSquintAngle(site, s).squintRads, std::acos(std::clamp(cosine, -1.0, 1.0)), 2e-3)
          << row.bLat << " " << row.bLon << " towards " << direction.x << "," << direction.y << "," << direction.z;
    }
  }
}

TEST(SquintBoresight, MeanAnomalyTiltsAboutX) {
  // The first turn is about x by -i * (mean anomaly / 360) degrees, here -90 degrees: the nadir
  // (0, 0, -1) turns to (0, -1, 0).
  SquintInputs s;
  s.subSatPtLatitudeRads = 0;
  s.subSatPtLongitudeRads = kPi;
  s.satOrbitRadius = 2 * kEarthRadiusKm;
  s.trueAnomaly = kPi;
  s.inclination = 1.0;
  s.meanAnomaly = 90.0 * 360.0 / s.inclination;
  // -i * (M / 360) * (pi / 180) = -pi / 2.
  ASSERT_NEAR(-s.inclination * (s.meanAnomaly / 360) * (kPi / 180), -kPi / 2, 1e-12);
  const geom3d::Point3D satellite{0, 0, 2};
  // Right-handed about x by -90: y -> -z, z -> y; so (0, 0, -1) -> (0, -1, 0).
  EXPECT_NEAR(calcSquintAngle({satellite.x, satellite.y - 1, satellite.z}, s).squintRads, 0, 2e-3);
  EXPECT_NEAR(calcSquintAngle({satellite.x, satellite.y, satellite.z - 1}, s).squintRads, kPi / 2, 2e-3);
}

}  // namespace
}  // namespace zm::orbit
