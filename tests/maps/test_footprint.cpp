// Footprints, the night polygon and the sub-lunar point.

#include "maps/Footprint.h"
#include "maps/MapComposite.h"
#include "selenar/sampa/sampa.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace zm {
namespace {

constexpr double kDeg = M_PI / 180.0;

// Angle between two points (degrees, any longitude convention as long as both use it).
double angleBetween(double lat1, double lon1, double lat2, double lon2) {
  const double c = std::sin(lat1 * kDeg) * std::sin(lat2 * kDeg) +
                   std::cos(lat1 * kDeg) * std::cos(lat2 * kDeg) * std::cos((lon1 - lon2) * kDeg);
  return std::acos(std::clamp(c, -1.0, 1.0)) / kDeg;
}

int count(const MapPath& p, MapPath::Op op) {
  int n = 0;
  for (const auto& e : p.elements()) n += e.op == op;
  return n;
}

TEST(Footprint, EveryCirclePointLiesAtTheHorizonAngle) {
  const double beta = std::acos(kMapEarthRadiusKm / (800 + kMapEarthRadiusKm)) / kDeg;
  const CoverageCircle c = coverageCirclePoints(0, 800, 35 * kDeg, 100 * kDeg);
  for (const auto& p : c) EXPECT_NEAR(angleBetween(p.latitude, p.longitude, 35, 100), beta, 1e-9);
  // Point 0 lies due north of the sub-satellite point.
  EXPECT_NEAR(c[0].latitude, 35 + beta, 1e-9);
  EXPECT_NEAR(c[0].longitude, 100, 1e-9);
}

TEST(Footprint, CircleAwayFromTheSeamIsOneClosedOutline) {
  const MapGeometry g = MapGeometry::forWidth(1024);
  MapPath p;
  const bool coherent = buildSatelliteShadowOnPath(p, coverageCirclePoints(0, 500, 20 * kDeg, 30 * kDeg), g, 0.9 * 1024);
  EXPECT_TRUE(coherent);
  EXPECT_EQ(count(p, MapPath::Op::Move), 1);
  EXPECT_EQ(count(p, MapPath::Op::Line), 360);  // 359 steps and the closing line
  EXPECT_EQ(p.elements().back().p, p.elements().front().p);
}

TEST(Footprint, CircleAcrossTheSeamBreaksAndIsNotClosed) {
  const MapGeometry g = MapGeometry::forWidth(1024);  // seam at longitude 180
  MapPath p;
  const bool coherent =
      buildSatelliteShadowOnPath(p, coverageCirclePoints(0, 800, 0, 178 * kDeg), g, 0.9 * 1024);
  EXPECT_FALSE(coherent);
  EXPECT_GE(count(p, MapPath::Op::Move), 2);
  MapPoint previous{};
  for (const auto& e : p.elements()) {
    if (e.op == MapPath::Op::Line) {
      EXPECT_LT(std::fabs(e.p.x - previous.x), 100.0);
    }
    previous = e.p;
  }
}

TEST(Footprint, HorizonSquaresAreCollectedOnceEach) {
  const MapGeometry g = MapGeometry::forWidth(4096);
  GridSquareDictionary squares;
  int calls = 0;
  MapPath p;
  buildSatelliteShadowOnPath(p, coverageCirclePoints(0, 400, 45 * kDeg, 90 * kDeg), g, 0.9 * 4096,
                             [&](double lat, double lon) {
                               ++calls;
                               addGridSquareToDictionaryEnclosingLatitude(squares, lat, lon, g);
                             });
  EXPECT_EQ(calls, 360);
  // The ring of a ~20 degree circle crosses dozens of 2 x 1 degree squares, far fewer than 360.
  EXPECT_GT(squares.size(), 40u);
  EXPECT_LT(squares.size(), 360u);
  std::set<QString> names;
  for (const auto& [name, sq] : squares) EXPECT_TRUE(names.insert(sq.gridSquareName).second);
}

// The night polygon built for a sun, checked point by point against the sun's angle.
void expectNightSide(double sunLat, double sunLonWest, double focus) {
  const MapGeometry g = MapGeometry::forWidth(1024, focus);
  const double sunAltitude = 149.6e6;
  MapPath p;
  const MapPoint subSolar = g.latLonToPoint(sunLat, westToEastLongitude(sunLonWest));
  buildSunShadowOnPath(p, coverageCirclePoints(0, sunAltitude, sunLat * kDeg, sunLonWest * kDeg), sunLat * kDeg,
                       0.9 * 1024, g, subSolar, 1024, 512);
  ASSERT_FALSE(p.contains(subSolar));
  int checked = 0;
  for (double lat = -85; lat <= 85; lat += 5) {
    for (double lon = -175; lon <= 175; lon += 5) {
      const double angle = angleBetween(lat, lon, sunLat, westToEastLongitude(sunLonWest));
      if (std::fabs(angle - 90) < 3) continue;  // too near the terminator for a pixel test
      const MapPoint q = g.latLonToPoint(lat, lon);
      if (q.x < 1 || q.x > 1023) continue;  // the seam itself belongs to both edges
      const bool night = angle > 90;
      EXPECT_EQ(p.contains(q), night)
          << "sun " << sunLat << "," << sunLonWest << " focus " << focus << " at " << lat << "," << lon;
      ++checked;
    }
  }
  EXPECT_GT(checked, 1000);
}

TEST(NightShade, FillsTheNightSideWhereverTheSeamFalls) {
  expectNightSide(10, 0.001, 0);     // closes along the bottom edge
  expectNightSide(10, 0.001, 90);    // the same instant, map centred elsewhere
  expectNightSide(-20, 60, 0);       // southern sun: over the top edge
  expectNightSide(23, 250, 300);
  expectNightSide(-5, 179.5, 45);
}

TEST(NightShade, CloseSunCurveRunsOverThePoleEdge) {
  MapPath north, south;
  north.moveTo({5, 100});
  closeSunCurve(north, true, 120, 1024, 512);
  south.moveTo({5, 100});
  closeSunCurve(south, false, 120, 1024, 512);
  const std::vector<MapPoint> n{{1024, 120}, {1024, 0}, {0, 0}, {0, 120}};
  const std::vector<MapPoint> s{{0, 120}, {0, 512}, {1024, 512}, {1024, 120}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(north.elements()[i + 1].p, n[i]);
    EXPECT_EQ(south.elements()[i + 1].p, s[i]);
  }
}

TEST(SublunarPoint, LongitudeFromRightAscensionAndSiderealTime) {
  EXPECT_DOUBLE_EQ(sublunarLongitude(350, 2), -40);
  EXPECT_DOUBLE_EQ(sublunarLongitude(350, 23), 5);
  EXPECT_DOUBLE_EQ(sublunarLongitude(10, 14), 10 - 210 + 360);
}

TEST(SublunarPoint, SiderealTimeAtJ2000) {
  // Greenwich mean sidereal time at 2000-01-01 12:00 UT is 18.697 h.
  EXPECT_NEAR(greenwichSiderealHours(2451545.0), 18.697374558, 2e-3);
}

TEST(SublunarPoint, TheMoonStandsOverheadThere) {
  const QDateTime when(QDate(2024, 3, 14), QTime(18, 30, 0), Qt::UTC);
  const SublunarPoint p = calculateSublunarPoint(when, 51.5, 0.1);
  ASSERT_EQ(p.code, 0);
  EXPECT_LE(std::fabs(p.latitude), 29.0);
  EXPECT_LE(std::fabs(p.longitude), 180.0);
  // Seen from the sub-lunar point the moon is at the zenith, within its parallax of about a degree.
  sampa_data check;
  check.spa.year = 2024;
  check.spa.month = 3;
  check.spa.day = 14;
  check.spa.hour = 18;
  check.spa.minute = 30;
  check.spa.delta_t = 66.4;
  check.spa.longitude = p.longitude;
  check.spa.latitude = p.latitude;
  check.spa.pressure = 1000;
  check.spa.temperature = 11;
  check.spa.atmos_refract = 0.5667;
  ASSERT_EQ(sampa_calculate(&check), 0);
  EXPECT_GT(check.mpa.e0, 88.0);
}

TEST(SublunarPoint, InvalidInstantReportsTheCode) {
  const SublunarPoint p = calculateSublunarPoint(QDateTime(QDate(9000, 1, 1), QTime(0, 0), Qt::UTC), 0, 0);
  EXPECT_NE(p.code, 0);
}

}  // namespace
}  // namespace zm
