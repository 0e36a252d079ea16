/*
 * Checks the values a new SiteRec starts with, that one setPosition call changes degrees, radians,
 * sines and the geocentric radius together, and how an index maps to a number of orbits. The
 * position test reads both the live fields and the snapshot from geometry(), since the two must
 * agree.
 */
#include "orbit/model/SiteRec.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zm {
namespace {

TEST(SiteRec, CreationValues) {
  SiteRec site;
  EXPECT_EQ(site.call_sign.get(), "N0CALL");
  EXPECT_DOUBLE_EQ(site.siteLatDegs, 0);
  EXPECT_DOUBLE_EQ(site.siteAltitude_M, 200);
  EXPECT_DOUBLE_EQ(site.siteAltitude_kM, 0.2);
  EXPECT_TRUE(site.displayUTC);
  EXPECT_TRUE(site.displayKM);
  EXPECT_EQ(site.deadSpotState, 1);
  EXPECT_DOUBLE_EQ(site.rotor_filter, 2.5);
  EXPECT_DOUBLE_EQ(site.rotor_readback_interval, 1.0);
  EXPECT_DOUBLE_EQ(site.warningMinutes, 1.0);
  EXPECT_DOUBLE_EQ(site.overHorizonDegrees, -5.0);
  EXPECT_EQ(site.orbitsIndex, 1);
  EXPECT_TRUE(site.icomEcho);
  EXPECT_TRUE(site.checkTX);
  EXPECT_DOUBLE_EQ(site.uplinkFilter, 2.0);
}

TEST(SiteRec, GeocentricRadiusAndDerivedValuesChangeTogether) {
  struct Case {
    double lat, heightM, expected;
  };
  SiteRec site;
  // At the equator the expected radius is 6378.16 km plus the 200 m of height, 6378.36; the other
  // two cases have no height.
  for (const Case& c : {Case{0, 200, 6378.360000}, Case{45, 0, 6367.467360}, Case{90, 0, 6356.774719}}) {
    site.setPosition(c.lat, 75, c.heightM);
    EXPECT_NEAR(site.siteAltitudeGEOC, c.expected, 5e-7) << c.lat;
    const auto g = site.geometry();
    EXPECT_DOUBLE_EQ(g->siteAltitudeGEOC, site.siteAltitudeGEOC);
    EXPECT_DOUBLE_EQ(g->SinSiteLat, std::sin(c.lat * 0.017453292519943295));
    EXPECT_DOUBLE_EQ(site.CosSiteLat, std::cos(c.lat * 0.017453292519943295));
    EXPECT_DOUBLE_EQ(site.siteLatRads, c.lat * 0.017453292519943295);
    EXPECT_DOUBLE_EQ(site.siteLongRads, 75 * 0.017453292519943295);
  }
  // A snapshot taken before a move keeps describing the old site.
  const auto before = site.geometry();
  site.setPosition(10, 20, 0);
  // 90 is the latitude of the loop's last case.
  EXPECT_DOUBLE_EQ(before->siteLatDegs, 90);
  EXPECT_DOUBLE_EQ(site.geometry()->siteLatDegs, 10);
  site.setSitePosition(1, 2, 3);
  EXPECT_FLOAT_EQ(site.geometry()->sitePosition[2], 3);
  EXPECT_DOUBLE_EQ(site.geometry()->siteLatDegs, 10);
}

TEST(SiteRec, OrbitsToTrack) {
  EXPECT_DOUBLE_EQ(numOrbitsForIndex(0, 0), 0.5);
  EXPECT_DOUBLE_EQ(numOrbitsForIndex(4, 0), 5);
  // Index 6 takes the second argument, with 0 replaced by 1; index 9 gives 1 whatever that
  // argument holds.
  EXPECT_DOUBLE_EQ(numOrbitsForIndex(6, 0), 1);
  EXPECT_DOUBLE_EQ(numOrbitsForIndex(6, 15.5), 15.5);
  EXPECT_DOUBLE_EQ(numOrbitsForIndex(9, 15.5), 1);
}

}  // namespace
}  // namespace zm
