// The globe's plain numerics: placement of a place, the camera by point of view and drag,
// subdivision by image width, the orbit tracks and the orbital-plane crossing.

#include "maps/globe/GlobeMath.h"

#include "orbit/propagation/Propagation.h"
#include "orbit/propagation/Squint.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zm {
namespace {

using namespace globe;

constexpr double kDeg = M_PI / 180;

TEST(GlobeMath, PlacementPutsPlacesWhereTheGlobeShowsThem) {
  struct Case {
    double lat, lonWest;
    float x, y, z;
  } cases[] = {
      {0, 0, 0, 0, -1},           // Greenwich on the equator: y angle π
      {90, 0, 0, 1, 0},           // the north pole on the polar axis
      {0, -90, -1, 0, 0},         // 90 E
      {0, 90, 1, 0, 0},           // 90 W
      {-30, 180, 0, -0.5f, 0.8660254f},
  };
  for (const auto& c : cases) {
    const TQ3Point3D p = placePoint(c.lat * kDeg, c.lonWest * kDeg, 1.0);
    EXPECT_NEAR(p.x, c.x, 1e-6) << c.lat << " " << c.lonWest;
    EXPECT_NEAR(p.y, c.y, 1e-6) << c.lat << " " << c.lonWest;
    EXPECT_NEAR(p.z, c.z, 1e-6) << c.lat << " " << c.lonWest;
    // The site's point of the squint computation is the same placement.
    const auto q = orbit::globePoint(c.lat * kDeg, c.lonWest * kDeg, 1.0);
    EXPECT_NEAR(q.x, p.x, 1e-6);
    EXPECT_NEAR(q.z, p.z, 1e-6);
  }
  // An East-positive longitude e uses y angle e + π: the same rotation.
  const TQ3Point3D east = placePoint(0.3, -0.7, 2.0);
  TQ3Matrix4x4 m;
  const TQ3Point3D origin{0, 0, 0}, p{0, 0, 2};
  Q3Matrix4x4_SetRotateAboutPoint(&m, &origin, -0.3f, float(0.7 + M_PI), 0);
  TQ3Point3D q;
  Q3Point3D_Transform(&p, &m, &q);
  EXPECT_NEAR(q.x, east.x, 1e-5);
  EXPECT_NEAR(q.y, east.y, 1e-5);
  EXPECT_NEAR(q.z, east.z, 1e-5);
}

TEST(GlobeMath, CameraByPointOfView) {
  CameraInputs in;
  in.pov = 0;
  in.mouseMoveY = 120;
  in.cameraDistance = 3;
  in.h = 0.1;
  CameraPlacement c = cameraFor(in);
  EXPECT_NEAR(c.xAngle, -2.094, 1e-3);
  EXPECT_FLOAT_EQ(c.upVector.y, -1);
  // Distance from the centre: altitude plus camera distance.
  EXPECT_NEAR(std::hypot(c.location.x, c.location.y, c.location.z), 3.1, 1e-5);

  in.pov = 1;  // over the site at 0 N 0 W, looking at the centre
  in.mouseMoveY = 0;
  c = cameraFor(in);
  EXPECT_NEAR(c.location.z, -3, 1e-5);
  EXPECT_FLOAT_EQ(c.upVector.y, 1);
  EXPECT_FLOAT_EQ(c.pointOfInterest.z, 0);

  in.pov = 2;  // chase: looks at the satellite, up is outward
  in.satellite = {0, 0, 1.1f};
  in.outward = {0, 0, 1};
  c = cameraFor(in);
  EXPECT_FLOAT_EQ(c.pointOfInterest.z, 1.1f);
  EXPECT_FLOAT_EQ(c.upVector.z, 1);
}

TEST(GlobeMath, DragTurnsOrMovesTheCamera) {
  const DragResult zoom = applyDrag({10, -4}, true, 7, 33, 3.0);
  EXPECT_DOUBLE_EQ(zoom.cameraDistance, 3.0 + 10.0 / 64);
  EXPECT_FLOAT_EQ(zoom.mouseMoveX, 4);
  EXPECT_FLOAT_EQ(zoom.mouseMoveY, 33);  // kept
  EXPECT_DOUBLE_EQ(applyDrag({10, 0}, true, 0, 0, 1.5).cameraDistance, 1.5 + 10.0 / 256);
  const DragResult turn = applyDrag({-20, 15}, false, 7, 33, 3.0);
  EXPECT_FLOAT_EQ(turn.mouseMoveX, -15);
  EXPECT_FLOAT_EQ(turn.mouseMoveY, -20);
  EXPECT_DOUBLE_EQ(turn.cameraDistance, 3.0);
}

TEST(GlobeMath, SubdivisionByEarthImageWidth) {
  EXPECT_FLOAT_EQ(worldSubdivisionC1(1024), 0.03f);
  EXPECT_FLOAT_EQ(worldSubdivisionC1(2048), 0.015f);
  EXPECT_FLOAT_EQ(worldSubdivisionC1(4096), 0.01f);
  EXPECT_FLOAT_EQ(worldSubdivisionC1(8192), 0.005f);
  EXPECT_FLOAT_EQ(worldSubdivisionC1(0), 0.03f);
  EXPECT_EQ(earthSubdivision(1024), (std::pair{20.0f, 180.0f}));
  EXPECT_EQ(earthSubdivision(2048), (std::pair{40.0f, 360.0f}));
  EXPECT_EQ(earthSubdivision(4096), (std::pair{80.0f, 360.0f}));
  EXPECT_EQ(earthSubdivision(8192), (std::pair{80.0f, 360.0f}));
  EXPECT_FALSE(earthSubdivision(3000));
}

TEST(GlobeMath, TrackStepCoversTheOrbitsAsked) {
  EXPECT_DOUBLE_EQ(trackStepDays(15, 1), 96.0 / 512 * 0.0006916666666666667);
  EXPECT_NEAR(512 * trackStepDays(15, 1) * 1440, 95.6, 0.05);
  // Geostationary: still the first formula; slower than a revolution a day: the second.
  EXPECT_NEAR(512 * trackStepDays(1.0027, 1) * 1.0027, 0.996, 1e-3);
  EXPECT_DOUBLE_EQ(trackStepDays(0.9, 2), 2 * 0.0019453125000000002);
  EXPECT_NEAR(512 * trackStepDays(0.9, 1), 0.996, 1e-3);
}

TEST(GlobeMath, PlaneNearnessWrapsLongitudeDifferences) {
  const double d = 1e-3;
  // West longitudes 0..2π: a site just east of Greenwich and a point just west of it are near.
  EXPECT_NEAR(planeNearness(0, 2 * M_PI - d, 0, d), d, 1e-9);
  EXPECT_NEAR(planeNearness(0, d, 0, 2 * M_PI - d), d, 1e-9);
  // Across the antimeridian no wrap is needed; latitude counts as well.
  EXPECT_NEAR(planeNearness(0.2, M_PI - d, 0.1, M_PI + d), (0.1 + 2 * d) / 2, 1e-9);
  EXPECT_NEAR(planeNearness(0, 0, 0, M_PI), M_PI / 2, 1e-9);
}

class GlobeTracks : public ::testing::Test {
 protected:
  SatelliteObject sat{"ISS-LIKE"};
  TrackInputs in;
  void SetUp() override {
    KepObject& k = sat.satKep;
    k.epochDay = 17500.0;
    k.epochMeanMotion = 15.5;
    k.eccentricity = 0.0005;
    k.inclination = 51.6 * kDeg;
    k.epochRAAN = 120 * kDeg;
    k.epochArgPerigee = 80 * kDeg;
    k.epochMeanAnomaly = 10 * kDeg;
    orbit::kepPreCalc(sat);
    in.kep = sat.satKep;
    in.raanPrecession = sat.satRAANPrecession;
    in.perigeePrecession = sat.perigeePrecession;
    in.currentTime = 17500.25;
    in.timeBaseSecs = 1000;
    in.numOrbitsToTrack = 1;
    in.siteAltitudeGEOC = kGlobeEarthRadiusKm;
    in.siteMinElevRads = 0;
  }
  void siteAt(double lat, double lonWest) {
    in.siteLatRads = lat;
    in.siteLongRads = lonWest;
    in.sinSiteLat = std::sin(lat);
    in.cosSiteLat = std::cos(lat);
  }
  // The orbital-plane point of the first track point, as the tracks compute it.
  std::pair<double, double> firstPlanePoint() {
    const double t = in.currentTime + 0.00011574074074074075;
    const auto ks = orbit::solveKepler(in.kep, t);
    double lat = 0, lon = 0;
    orbit::getSubSatPointD(lat, lon, in.kep.epochDay, in.kep.epochRAAN, in.kep.epochArgPerigee, in.kep.inclination,
                           in.raanPrecession, in.perigeePrecession, in.currentTime, ks.trueAnomaly);
    return {lat, lon};
  }
};

TEST_F(GlobeTracks, GroundTrackAloneLeavesTheCrossingAlone) {
  siteAt(40 * kDeg, 80 * kDeg);
  in.numOrbitsToTrack = 10;
  in.ground = true;
  auto out = std::make_unique<TrackResult>();
  computeOrbitTracks(in, *out);
  EXPECT_FALSE(out->secondsToPlanarCrossing);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(out->ground[i].colour, kRed) << i;
  int visible = 0, below = 0;
  for (int i = 3; i < kGlobeTrackPoints; ++i) {
    const auto& p = out->ground[i];
    EXPECT_NEAR(std::hypot(p.point.x, p.point.y, p.point.z), 1.001, 1e-5);
    visible += p.colour == kYellow;
    below += p.colour == kPurple;
  }
  EXPECT_EQ(visible + below, kGlobeTrackPoints - 3);
  EXPECT_GT(visible, 0);  // ten orbits of a low satellite pass within sight of a mid-latitude site
  EXPECT_GT(below, visible);
}

TEST_F(GlobeTracks, SkyAndPlanePointsAndTheCrossingUnderThePlane) {
  const auto [lat, lon] = firstPlanePoint();
  siteAt(lat + 0.01, lon + 0.02);
  in.sky = true;
  in.plane = true;
  auto out = std::make_unique<TrackResult>();
  computeOrbitTracks(in, *out);
  ASSERT_TRUE(out->secondsToPlanarCrossing);
  // The nearest point is the first one (d = 0.015 rad) or a closer neighbour.
  EXPECT_LE(*out->secondsToPlanarCrossing, 0.015 / kDeg / 360 * 86400 + 1e-6);
  EXPECT_DOUBLE_EQ(*out->planarCrossingTime, *out->secondsToPlanarCrossing + 1000);
  EXPECT_EQ(out->plane[0].colour, kYellow);
  int brown = 0;
  for (const auto& p : out->plane) {
    EXPECT_NEAR(std::hypot(p.point.x, p.point.y, p.point.z), 1.0005, 1e-5);
    brown += p.colour == kBrown;
  }
  EXPECT_GT(brown, kGlobeTrackPoints / 2);
  const double radius = orbit::solveKepler(in.kep, in.currentTime + 0.00011574074074074075).radius;
  EXPECT_NEAR(std::hypot(out->sky[0].point.x, out->sky[0].point.y, out->sky[0].point.z), radius / kGlobeEarthRadiusKm,
              1e-5);
  EXPECT_EQ(out->sky[100].colour, kBlue);
}

TEST_F(GlobeTracks, CrossingFoundForASiteJustEastOfGreenwich) {
  // Move the node so that the plane's first point lies just west of Greenwich, then put the site
  // just east of it: the West longitudes differ by nearly 2π, the places by a fraction of a degree.
  auto [lat, lon] = firstPlanePoint();
  for (int i = 0; i < 3; ++i) {
    in.kep.epochRAAN += std::remainder(lon - 0.002, 2 * M_PI);
    std::tie(lat, lon) = firstPlanePoint();
  }
  ASSERT_LT(lon, 0.01);
  siteAt(lat, 2 * M_PI - 0.002);
  in.plane = true;
  auto out = std::make_unique<TrackResult>();
  computeOrbitTracks(in, *out);
  ASSERT_TRUE(out->secondsToPlanarCrossing);
  EXPECT_LT(*out->secondsToPlanarCrossing, 0.01 / kDeg / 360 * 86400);
}

}  // namespace
}  // namespace zm
