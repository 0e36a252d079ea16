#include "orbit/propagation/Propagation.h"
#include "orbit/propagation/Squint.h"

#include <gtest/gtest.h>

namespace zm::orbit {
namespace {

TEST(Squint, StationAtTheSubSatellitePointSeesNoSquint) {
  SquintInputs s;
  s.subSatPtLatitudeRads = 0.6;
  s.subSatPtLongitudeRads = 1.9;
  s.satOrbitRadius = 7000;
  s.trueAnomaly = kPi;  // with mean anomaly 0 and no attitude the bore sight is the nadir
  s.inclination = 1.2;
  const SquintResult r = calcSquintAngle(globePoint(0.6, 1.9), s);
  EXPECT_NEAR(r.squintRads, 0, 1e-3);
  EXPECT_FALSE(std::isnan(r.squintRads));
  const geom3d::Point3D p = globePoint(0.6, 1.9);
  EXPECT_NEAR(r.boreSiteEndPosition.x, p.x, 1e-6);
  EXPECT_NEAR(r.boreSiteEndPosition.z, p.z, 1e-6);
}

TEST(Squint, NadirAngleForAStationAside) {
  SquintInputs s;
  s.subSatPtLatitudeRads = 0.3;
  s.subSatPtLongitudeRads = 1.0;
  s.satOrbitRadius = 7378.16;
  s.trueAnomaly = kPi;
  s.inclination = 0.9;
  for (double offset : {0.05, 0.15, 0.3}) {
    const double siteLat = 0.3 + offset, siteLon = 1.0 - offset / 2;
    const SquintResult r = calcSquintAngle(globePoint(siteLat, siteLon), s);
    // The angle at the satellite between the nadir and the station, in plain double geometry.
    auto unit = [](double lat, double lonW) {
      return Vec3{std::cos(lat) * std::cos(-lonW), std::cos(lat) * std::sin(-lonW), std::sin(lat)};
    };
    const Vec3 sat = unit(0.3, 1.0);
    const double k = s.satOrbitRadius / kEarthRadiusKm;
    const Vec3 satPos{sat.x * k, sat.y * k, sat.z * k};
    const Vec3 site = unit(siteLat, siteLon);
    const Vec3 toSite{site.x - satPos.x, site.y - satPos.y, site.z - satPos.z};
    const Vec3 nadir{-satPos.x, -satPos.y, -satPos.z};
    const double expected = std::acos(dot(toSite, nadir) / (norm(toSite) * norm(nadir)));
    EXPECT_NEAR(r.squintRads, expected, 2e-4) << offset;
  }
}

TEST(Squint, GlobePointOfTheSite) {
  // Latitude 0 at Greenwich faces -z; the north pole is +y; 90 degrees West is +x.
  geom3d::Point3D p = globePoint(0, 0);
  EXPECT_NEAR(p.z, -1, 1e-6);
  p = globePoint(kPi / 2, 0);
  EXPECT_NEAR(p.y, 1, 1e-6);
  p = globePoint(0, kPi / 2);
  EXPECT_NEAR(p.x, 1, 1e-6);
}

}  // namespace
}  // namespace zm::orbit
