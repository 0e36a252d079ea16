/*
 * Checks orbit propagation from elements to what an observer sees: derived constants, Kepler's
 * equation, position and velocity, sub-satellite point, look angles and Earth shadow. One worked
 * orbit is followed through the whole chain, and the loop, ground-track and real-time forms must
 * then reproduce its numbers. Other tests take single stages to their limits, and the last two
 * hold the fast trigonometry to the standard library. Angles are in radians and distances in
 * kilometres unless a name or call says otherwise.
 */
#include "orbit/model/ProgramTime.h"
#include "orbit/propagation/FastTrig.h"
#include "orbit/propagation/Propagation.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zm::orbit {
namespace {

constexpr double kDeg = kRadsPerDegree;

double degrees(double rads) { return rads / kDeg; }

// Fills the caller's satellite and returns the same object. kepPreCalc comes last because it
// derives the axis, precession rates and reference orbit from the elements set above it; with a
// mean anomaly of 0 the reference orbit is exactly orbitNum.
SatelliteObject& workedExample(SatelliteObject& sat) {
  KepObject& k = sat.satKep;
  k.epochDay = 17168.0 - 0.5;
  k.epochMeanMotion = 15.5;
  k.eccentricity = 0.0005;
  k.inclination = 51.6 * kDeg;
  k.epochRAAN = 100 * kDeg;
  k.epochArgPerigee = 90 * kDeg;
  k.epochMeanAnomaly = 0;
  k.orbitalDecay = 0;
  k.orbitNum = 1000;
  kepPreCalc(sat);
  return sat;
}

TEST(Propagation, WorkedExample) {
  SatelliteObject sat;
  workedExample(sat);
  EXPECT_NEAR(sat.satKep.semiMajorAxis, 6794.796, 5e-4);
  EXPECT_NEAR(degrees(sat.satRAANPrecession), 4.9526, 5e-5);
  EXPECT_NEAR(degrees(sat.perigeePrecession), 3.7004, 5e-5);
  EXPECT_DOUBLE_EQ(sat.satKep.referenceOrbit, 1000.0);

  // A quarter day after the epoch the satellite has made 0.25 * 15.5 = 3.875 orbits, so the mean
  // anomaly is 0.875 of a turn, or 315 degrees.
  const double t = 17168.0 - 0.25;
  const KeplerSolution k = solveKepler(sat.satKep, t);
  EXPECT_NEAR(degrees(k.meanAnomaly), 315.000, 5e-4);
  EXPECT_NEAR(degrees(k.trueAnomaly), 314.959, 5e-4);
  EXPECT_NEAR(k.radius, 6792.394, 5e-4);

  const SatState s = getSatPosition(sat.satKep, sat.satRAANPrecession, sat.perigeePrecession, k.semiMajorAxis, t,
                                    k.trueAnomaly);
  EXPECT_NEAR(s.position.x, -3713.93, 5e-3);
  EXPECT_NEAR(s.position.y, 4211.64, 5e-3);
  EXPECT_NEAR(s.position.z, 3821.70, 5e-3);
  EXPECT_NEAR(s.velocity.x, -2.4348, 5e-5);
  EXPECT_NEAR(s.velocity.y, -5.9429, 5e-5);
  EXPECT_NEAR(s.velocity.z, 4.1783, 5e-5);

  // The whole day containing t. The sidereal fraction is taken at its start and carried forward to
  // t, so D and g must be passed together.
  const double D = 17168 - 1;
  const double g = newcombSiderealFraction(D);
  double lat = 0, lon = 0;
  subSatellitePoint(s.position, siderealLookAngle(t, D, g), lat, lon);
  EXPECT_NEAR(degrees(lat), 34.2388, 5e-5);
  // Longitude is counted westward: right ascension 131.41 less sidereal angle 10.41 is 121 degrees
  // East, which reads as 239.
  EXPECT_NEAR(degrees(lon), 239.007, 5e-4);
  EXPECT_NEAR(norm(s.position) - kEarthRadiusKm, 414.23, 5e-3);

  // Latitude, West longitude and height in kilometres, so this site is 100 metres up at 75 degrees
  // West.
  const SitePosition site = getSitePosition(45 * kDeg, 75 * kDeg, 0.1, t, D, g);
  EXPECT_NEAR(site.position.x, 1938.78, 5e-3);
  EXPECT_NEAR(site.position.y, -4080.48, 5e-3);
  EXPECT_NEAR(site.position.z, 4487.46, 5e-3);
  const LookAngles a = lookAngles(s, site);
  EXPECT_NEAR(a.azimuthDegs(), 346.69, 5e-3);
  EXPECT_NEAR(a.elevationDegs(), -48.07, 5e-3);
  EXPECT_NEAR(a.range, 10057.6, 5e-2);
  EXPECT_NEAR(a.satVelocity(), 3.757, 5e-4);

  // The loop form gives the same numbers.
  const OrbitStepper stepper(sat);
  const OrbitStepper::Result r = stepper.step(t);
  EXPECT_NEAR(r.trueAnomaly(), k.trueAnomaly, 1e-9);
  EXPECT_NEAR(r.position.x, s.position.x, 1e-6);
  EXPECT_NEAR(r.velocity.z, s.velocity.z, 1e-9);
  const LookAngles b = SiteFrame(45 * kDeg, 75 * kDeg, 0.1).look(r, siderealLookAngle(t, D, g));
  EXPECT_NEAR(b.azimuthRads, a.azimuthRads, 1e-9);
  EXPECT_NEAR(b.rangeRate, a.rangeRate, 1e-9);
}

TEST(Propagation, PrecessionRates) {
  SatelliteObject sat;
  sat.satKep.epochMeanMotion = 14.2;
  sat.satKep.eccentricity = 0.001;
  sat.satKep.inclination = 98.6 * kDeg;
  kepPreCalc(sat);
  EXPECT_NEAR(sat.satKep.semiMajorAxis, 7203.4, 0.05);
  // The node rate is stored as a westward drift: positive for the 51.6 degree orbit, negative for
  // this retrograde one. The position calculation therefore subtracts it from the epoch RAAN.
  EXPECT_NEAR(degrees(sat.satRAANPrecession), -0.9719, 5e-5);
  EXPECT_NEAR(sat.satRAANPrecession, -0.016963, 5e-7);
  EXPECT_NEAR(degrees(sat.perigeePrecession), -2.8835, 5e-5);

  sat.satKep.inclination = 63.435 * kDeg;  // the critical inclination
  // The rates are stored, not computed on demand, so a changed inclination needs a new kepPreCalc.
  // Here 5 * cos²(i) - 1 is zero and the perigee stands still.
  kepPreCalc(sat);
  EXPECT_NEAR(sat.perigeePrecession, 0, 1e-6);
}

TEST(Propagation, KeplerEdgeCases) {
  KepObject k;
  k.epochMeanMotion = 15;
  // Set directly, without kepPreCalc: the fractional part is the mean anomaly in turns at the
  // epoch, so 0.3 means 108 degrees.
  k.referenceOrbit = 0.3;
  k.eccentricity = 0;
  KeplerSolution s = solveKepler(k, 0);
  EXPECT_NEAR(s.trueAnomaly, s.meanAnomaly, 1e-12);  // circular: E = M = nu

  // E within an arc-second of pi: nu is pi exactly.
  k.eccentricity = 0.1;
  // 1e-7 of a turn is about 0.13 arc-seconds past apogee, where the half-angle tangent blows up;
  // hence the exact comparison with pi below.
  k.referenceOrbit = 0.5 + 1e-7;
  s = solveKepler(k, 0);
  EXPECT_EQ(s.trueAnomaly, kPi);

  // Decay: after 10 days the axis follows n0 + 2*d*dt and the revolutions grow by d*dt^2 more.
  k.eccentricity = 0;
  k.referenceOrbit = 0;
  k.epochMeanMotion = 15.0;
  k.orbitalDecay = 1e-4;
  // The mean motion becomes 15 + 2 * 1e-4 * 10 = 15.002, and the revolutions 150 + 1e-4 * 100 =
  // 150.01, leaving a mean anomaly of 0.01 turn.
  s = solveKepler(k, 10.0 + 0.0);
  EXPECT_NEAR(s.semiMajorAxis, semiMajorAxisForMeanMotion(15.002), 1e-9);
  const double revs = 10 * 15.0 + 0.01;
  EXPECT_NEAR(s.meanAnomaly, kTwoPi * (revs - std::trunc(revs)), 1e-9);

  // High eccentricity converges within the cap.
  k.orbitalDecay = 0;
  k.eccentricity = 0.98;
  // Phases close to perigee, where so eccentric an orbit changes fastest, and on both sides of
  // apogee.
  for (double ref : {0.001, 0.25, 0.49, 0.51, 0.999}) {
    k.referenceOrbit = ref;
    s = solveKepler(k, 0);
    const double e = k.eccentricity;
    // Works backwards from the true anomaly to E, then puts E into Kepler's equation to recover
    // the mean anomaly. The arctangent gives E in -pi..pi, so whole turns are removed before
    // comparing.
    const double E = 2 * std::atan(std::sqrt((1 - e) / (1 + e)) * std::tan(s.trueAnomaly / 2));
    EXPECT_NEAR(std::remainder(E - e * std::sin(E) - s.meanAnomaly, kTwoPi), 0, 1e-8) << ref;
  }
}

TEST(Propagation, GeostationaryFlag) {
  KepObject k;
  k.inclination = 0.0001;
  k.eccentricity = 0.0002;
  // The sidereal rate is about 1.00274 revolutions a day; 0.0008 more is already too fast for the
  // flag, even with the same inclination and eccentricity.
  k.epochMeanMotion = 1.0027;
  EXPECT_TRUE(computePreCalc(k).geostationary);
  k.epochMeanMotion = 1.0035;
  EXPECT_FALSE(computePreCalc(k).geostationary);
}

TEST(Propagation, SiteAndLookAngleGeometry) {
  // With every argument zero the site lies on the x axis, so x points up, y East and z North. Its
  // velocity is the Earth's rotation at the equator, in km/s.
  const SitePosition site = getSitePosition(0, 0, 0, 0, 0, 0);
  EXPECT_NEAR(site.position.x, 6378.16, 1e-9);
  EXPECT_NEAR(site.position.y, 0, 1e-9);
  EXPECT_NEAR(site.position.z, 0, 1e-9);
  EXPECT_NEAR(site.velocity.y, 0.4651, 5e-5);

  // Straight overhead, approaching along the zenith.
  SatState sat;
  sat.position = {7000, 0, 0};
  sat.velocity = {-1, 0, 0};
  sat.radius = 7000;
  const LookAngles a = lookAngles(sat, site);
  EXPECT_NEAR(a.elevationRads, kPi / 2, 1e-12);
  EXPECT_NEAR(a.range, 7000 - 6378.16, 1e-9);
  // satVelocity is positive while the satellite is closing in. Azimuth has no meaning straight
  // overhead and is not checked.
  EXPECT_GT(a.satVelocity(), 0);
  // Due east of the site on the horizon plane: azimuth 90 degrees.
  sat.position = {6378.16, 500, 0};
  EXPECT_NEAR(lookAngles(sat, site).azimuthDegs(), 90, 1e-9);
  sat.position = {6378.16, 0, 500};
  EXPECT_NEAR(lookAngles(sat, site).azimuthDegs(), 0, 1e-9);
}

TEST(Propagation, EarthShadow) {
  // The Sun lies on the +x axis, so the shadow extends along -x. A point 200 km off that axis is
  // still deep inside it, while one at right angles to the Sun is lit.
  SunState sun;
  sun.position = {1.5e8, 0, 0};
  sun.orbitRadius = 1.5e8;
  sun.eccentricity = 0.0167;
  EXPECT_FALSE(eclipsed({7000, 0, 0}, 7000, sun));    // Sun side
  EXPECT_TRUE(eclipsed({-7000, 0, 0}, 7000, sun));    // behind the Earth
  EXPECT_TRUE(eclipsed({-6999, 200, 0}, std::hypot(6999.0, 200.0), sun));
  EXPECT_FALSE(eclipsed({0, 7000, 0}, 7000, sun));    // beside it
  EXPECT_FALSE(eclipsed({-7000, 0, 0}, 7000, SunState{}));  // no Sun
}

TEST(Propagation, GroundTrackPointAgreesWithThePosition) {
  SatelliteObject sat;
  workedExample(sat);
  // Each step is about 0.57 of an orbit, so successive samples fall at different phases over some
  // nine revolutions.
  for (double t = 17167.6; t < 17168.2; t += 0.037) {
    const KeplerSolution k = solveKepler(sat.satKep, t);
    const SatState s = getSatPosition(sat.satKep, sat.satRAANPrecession, sat.perigeePrecession, k.semiMajorAxis, t,
                                      k.trueAnomaly);
    double lat1, lon1, lat2, lon2;
    // The ground-track sidereal form is needed here: the look-angle form can differ by about
    // 0.0002 degrees, far more than the tolerance below.
    subSatellitePoint(s.position, siderealGroundTrack(t), lat1, lon1);
    getSubSatPointD(lat2, lon2, sat.satKep.epochDay, sat.satKep.epochRAAN, sat.satKep.epochArgPerigee,
                    sat.satKep.inclination, sat.satRAANPrecession, sat.perigeePrecession, t, k.trueAnomaly);
    // The ground-track form works on the sphere: its latitude is the orbit's, not the geocentric one.
    EXPECT_NEAR(degrees(lat1), degrees(lat2), 1e-6);
    EXPECT_NEAR(std::remainder(degrees(lon1 - lon2), 360.0), 0, 1e-6);
  }
}

TEST(Propagation, RealTimePosition) {
  SatelliteObject sat;
  workedExample(sat);
  SiteRec site;
  // Unlike getSitePosition, this takes degrees and metres, so it describes the worked example's
  // site and the same look angles are expected.
  site.setPosition(45, 75, 100);
  const double t = 17168.0 - 0.25;
  const RealTimePosition p = satelliteRealTimePosition(sat, *site.geometry(), t);
  EXPECT_NEAR(p.azimuthDegs, 346.69, 0.01);
  EXPECT_NEAR(p.elevationDegs, -48.07, 0.01);
  EXPECT_NEAR(p.satVelocity, 3.757, 5e-3);
  {
    // The satellite's lock is held while the result is stored. The assertion ends the test if the
    // lock was not obtained, and the inner block releases it before the fields are read.
    TimedLockGuard lock(&sat.satObjectLock, "test", "sat");
    ASSERT_TRUE(lock);
    storeRealTimePosition(sat, p);
  }
  EXPECT_DOUBLE_EQ(sat.azimuthDegs, p.azimuthDegs);
  EXPECT_DOUBLE_EQ(sat.satX, p.state.position.x);
  EXPECT_DOUBLE_EQ(sat.trueAnomaly, p.trueAnomaly);
}

}  // namespace
}  // namespace zm::orbit

namespace zm::orbit {
namespace {

TEST(Propagation, FastSineAndCosineMatchTheLibrary) {
  // Only the largest error is kept, so a failure reports one figure instead of one for each of
  // some 290,000 samples.
  double worst = 0;
  for (double x = -2000.0; x < 2000.0; x += 0.0137) {
    double s, c;
    fastSinCos(x, s, c);
    worst = std::max({worst, std::fabs(s - std::sin(x)), std::fabs(c - std::cos(x))});
  }
  for (double x : {0.0, kPi, -kPi, kTwoPi, 1e4 + 0.1, 99999.9, 3e5}) {
    double s, c;
    fastSinCos(x, s, c);
    worst = std::max({worst, std::fabs(s - std::sin(x)), std::fabs(c - std::cos(x))});
  }
  EXPECT_LT(worst, 1e-14);
}

TEST(Propagation, FastAtan2MatchesTheLibrary) {
  // Every octant, the table's seams (k/32 and halfway), and the values the estimate cannot take.
  double worst = 0;
  for (double angle = -kPi; angle <= kPi; angle += 0.000731) {
    // The angle depends only on the ratio and signs of y and x, so scaling both must not change
    // the result.
    for (double scale : {1e-3, 1.0, 7000.0, 4e7}) {
      const double y = scale * std::sin(angle), x = scale * std::cos(angle);
      worst = std::max(worst, std::fabs(fastAtan2(y, x) - std::atan2(y, x)));
    }
  }
  // Even k gives the multiples of 1/32 and odd k the points halfway; the nudges land just either
  // side of each. The second call swaps the roles of y and x in the third quadrant.
  for (int k = 0; k <= 64; ++k) {
    const double q = k / 64.0;
    for (const double nudge : {-1e-12, 0.0, 1e-12}) {
      worst = std::max(worst, std::fabs(fastAtan2(q + nudge, 1.0) - std::atan2(q + nudge, 1.0)));
      worst = std::max(worst, std::fabs(fastAtan2(-1.0, -(q + nudge)) - std::atan2(-1.0, -(q + nudge))));
    }
  }
  EXPECT_LT(worst, 1e-15);
  struct Case {
    double y, x;
  };
  for (const Case c : {Case{0.0, 1.0}, Case{-0.0, 1.0}, Case{0.0, -1.0}, Case{-0.0, -1.0}, Case{1.0, 0.0},
                       Case{-1.0, 0.0}, Case{0.0, 0.0}, Case{1e-40, 1e-40}, Case{1e300, 1.0}, Case{5.0, 1e35}}) {
    const double want = std::atan2(c.y, c.x);
    // The sign is checked separately because 0.0 and -0.0 pass a nearness test as equal, yet atan2
    // keeps the sign of a zero y.
    EXPECT_EQ(std::signbit(fastAtan2(c.y, c.x)), std::signbit(want)) << c.y << " " << c.x;
    EXPECT_NEAR(fastAtan2(c.y, c.x), want, 1e-15) << c.y << " " << c.x;
  }
  EXPECT_TRUE(std::isnan(fastAtan2(std::nan(""), 1.0)));
  // Dividing infinity by infinity would give NaN, so this needs the library's special value of pi
  // / 4.
  EXPECT_NEAR(fastAtan2(INFINITY, INFINITY), kPi / 4, 1e-15);
}

}  // namespace
}  // namespace zm::orbit
