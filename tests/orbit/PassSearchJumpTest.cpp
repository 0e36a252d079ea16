// The pass search jumps over steps whose outcome its bounds make certain. Whatever it jumps, its
// results must be those of the plain one-second walk, to the bit: a sample of the catalogue and high
// orbits, several sites, with and without the Sun, as main satellite with the dead spot watched and
// an overHorizonDegrees of -5.

#include "orbit/catalogue/ElementSets.h"
#include "orbit/propagation/GridTime.h"
#include "orbit/propagation/PassSearch.h"
#include "tests/orbit/PassTestSupport.h"
#include "tests/orbit/reference/OneSecondWalk.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>

namespace zm::orbit {
namespace {

using namespace passtest;

// The factors 0.917 and 0.398 have squares that sum to 0.9993, so the position keeps a length
// within a thousandth of orbitRadius at every angle and agrees with the radius stored beside it.
SunState sunAt(double degrees) {
  SunState sun;
  sun.orbitRadius = 1.4709e8;
  sun.position = {sun.orbitRadius * std::cos(degrees * kRadsPerDegree), sun.orbitRadius * std::sin(degrees * kRadsPerDegree) * 0.917,
                  sun.orbitRadius * std::sin(degrees * kRadsPerDegree) * 0.398};
  sun.eccentricity = 0.0167;
  sun.trueAnomaly = 0.9;
  return sun;
}

// One search to be run both ways: t0 is a day number and lookAhead a span in days. A deadSpotState
// of 0 leaves the dead spot unwatched; 1 and 2 pick its side.
struct Case {
  double t0, lookAhead;
  bool main;
  bool withSun;
  int deadSpotState;
  double overHorizon;
};

// Uses EXPECT_EQ even on doubles, so a difference in the last bit fails, and so does a NaN against
// a NaN. The checks do not stop at the first difference: one run lists each compared field that
// came out wrong. The evaluations are left out, since jumping is meant to lower them.
void expectSameResults(const PassSearchResult& a, const PassSearchResult& b, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(a.computedPresent, b.computedPresent);
  EXPECT_EQ(a.satVelocity, b.satVelocity);
  EXPECT_EQ(a.satRange, b.satRange);
  EXPECT_EQ(a.elevationDegs, b.elevationDegs);
  EXPECT_EQ(a.azimuthDegs, b.azimuthDegs);
  EXPECT_EQ(a.subSatPtLongitudeDegs, b.subSatPtLongitudeDegs);
  EXPECT_EQ(a.currentOrbit, b.currentOrbit);
  EXPECT_EQ(a.eclipsed, b.eclipsed);
  EXPECT_EQ(a.reachedStep3, b.reachedStep3);
  EXPECT_EQ(a.elevationRising, b.elevationRising);
  EXPECT_EQ(a.altitudeAscending, b.altitudeAscending);
  EXPECT_EQ(a.satActivePass, b.satActivePass);
  EXPECT_EQ(a.maxElevation, b.maxElevation);
  EXPECT_EQ(a.secondsToMAXE, b.secondsToMAXE);
  EXPECT_EQ(a.maxETime, b.maxETime);
  EXPECT_EQ(a.secondsToAOS, b.secondsToAOS);
  EXPECT_EQ(a.aosTime, b.aosTime);
  EXPECT_EQ(a.losTime, b.losTime);
  EXPECT_EQ(a.passLength, b.passLength);
  EXPECT_EQ(a.secondsToECL, b.secondsToECL);
  EXPECT_EQ(a.apogeeTime, b.apogeeTime);
  EXPECT_EQ(a.passElevs, b.passElevs);
  EXPECT_EQ(a.deadSpotCrossed, b.deadSpotCrossed);
  EXPECT_EQ(a.pathLossComputed, b.pathLossComputed);
  EXPECT_EQ(a.steps, b.steps) << "the walk ends at the same step";
}

// Steps include those jumped over, which is why both searches must agree on them; evaluations
// count the steps actually computed.
struct Totals {
  long steps = 0, evaluations = 0;
};

// Writes the case's dead spot state and horizon threshold into the caller's site, where they stay
// after the return. Both are set for every case, so neither carries over from the one before. The
// counts returned are those of the jumping search; the plain walk only supplies the expected
// results.
Totals compare(const SatelliteObject& sat, SiteRec& site, const Case& c) {
  PassSearchContext ctx;
  ctx.t0 = c.t0;
  ctx.isMainSatellite = c.main;
  if (c.withSun) ctx.sun = sunAt(35);
  ctx.hourOfDayLocal = [](double) { return 12; };
  site.deadSpotState = c.deadSpotState;
  site.overHorizonDegrees = c.overHorizon;
  const double utc = (c.t0 + kDaysFrom1904) * 86400.0;
  const PassSearchResult fast = searchPass(sat, c.lookAhead, utc, site, ctx);
  const PassSearchResult walk = searchPassOneSecondWalk(sat, c.lookAhead, utc, site, ctx);
  expectSameResults(fast, walk,
                    sat.name().toStdString() + " t0 " + std::to_string(c.t0) + (c.main ? " main" : "") +
                        (c.withSun ? " sun" : "") + " dead spot " + std::to_string(c.deadSpotState) + " over " +
                        std::to_string(c.overHorizon));
  return {fast.steps, fast.evaluations};
}

// The jumps land on the very doubles that repeated additions give, from any start and stride.
TEST(PassSearchJumps, GridPointsAreThoseOfRepeatedAdditions) {
  const double second = 1.0 / 86400.0;
  // Doubles lie twice as far apart above each power of two, so the rounding of an addition changes
  // there. Some starts sit just below one: from 32767.9999, 8.64 seconds short of 32768,
  // one-second steps pass it at the ninth.
  for (const double start : {45000.123456789, 44927.99999999, 32767.9999, 65535.99, 0.5, 1e-3}) {
    for (const double step : {second, 60 * second, 600 * second, 0.1 * second}) {
      const GridFrom grid(start, step);
      double t = start;
      for (unsigned n = 1; n <= 200000; ++n) {
        t += step;
        // The sum above must run for every n, or t would miss some of the rounding; only the
        // comparison is thinned out, to the first 50 points and then the multiples of 97.
        if (n % 97 != 0 && n > 50) continue;
        ASSERT_EQ(grid.at(n), t) << "start " << start << " step " << step << " n " << n;
        ASSERT_EQ(advanceTime(start, step, n), t) << "start " << start << " step " << step << " n " << n;
      }
    }
  }
}

TEST(PassSearchJumps, CatalogueSampleGivesTheOneSecondWalksResults) {
  const std::vector<SatellitePtr> sats = catalogueSample(40);
  ASSERT_GT(sats.size(), 60u);
  Totals totals;
  int n = 0;
  for (const SatellitePtr& sat : sats) {
    SiteRec site;
    // Even n takes the northern site, and 1 + n % 2 below then gives dead side 1; odd n takes the
    // southern site with side 2. The plain case drops the Sun when n % 3 is 0, which falls on both
    // sites in turn.
    if (n % 2 == 0) site.setPosition(45, 75, 100);
    else site.setPosition(-33.9, -151.2, 40);
    const double epoch = sat->satKep.epochDay;
    const Case plain{epoch, 1.0, false, n % 3 != 0, 0, 0.0};
    const Case main{epoch + 0.37, 1.6666666666666667, true, true, 1 + n % 2, -5.0};
    for (const Case& c : {plain, main}) {
      const Totals t = compare(*sat, site, c);
      totals.steps += t.steps;
      totals.evaluations += t.evaluations;
    }
    ++n;
  }
  // The jumps are what makes the search cheap: most steps are not computed.
  EXPECT_LT(totals.evaluations * 3, totals.steps) << totals.evaluations << " of " << totals.steps;
}

TEST(PassSearchJumps, HighOrbitsGiveTheOneSecondWalksResults) {
  const Orbit orbits[] = {
      {"GEO IN VIEW", 1.0027, 0.0002, 0.05, 80, 10, -75},
      {"GEO FLAT", 1.00273, 0.0002, 0.0057, 20, 40, -80},
      {"GEO FAR SIDE", 1.0027, 0.0002, 0.05, 80, 10, 105},
      {"GEO INCLINED", 1.0027, 0.0004, 5.0, 300, 200, -60},
      {"GEO DRIFTING", 1.0100, 0.001, 1.0, 10, 0, -40, 1e-7},
      {"MOLNIYA", 2.00613, 0.74, 63.4, 200, 270, -100},
      {"GPS", 2.0056, 0.012, 55.0, 30, 40, 20},
      {"HEO LOW PERIGEE", 1.5, 0.9, 28.5, 40, 180, 0},
      {"LEO DECAYING", 15.9, 0.0003, 51.6, 10, 30, 0, 0.0005},
  };
  // In degrees, with longitude counted positive to the West: -30 is 30 East.
  struct Site {
    double lat, longWest;
  };
  // The second site sees the geostationary ring a few degrees above its horizon, so inclined ones
  // rise and set every day.
  const Site sites[] = {{45, 75}, {78.5, 75}, {-20, -30}};
  Totals geoInView;
  for (const Orbit& o : orbits) {
    const SatellitePtr sat = makeSatellite(o);
    for (const Site& where : sites) {
      SiteRec site;
      site.setPosition(where.lat, where.longWest, 200);
      // Nine orbits, three sites and three cases make 81 comparisons. The last case puts the
      // threshold above the horizon, at 3 degrees, and has no Sun.
      for (const Case& c : {Case{kEpochDay + 0.1, 1.6666666666666667, true, true, 2, -5.0},
                            Case{kEpochDay + 0.6, 1.0, false, false, 0, 0.0},
                            Case{kEpochDay + 0.9, 1.6666666666666667, true, false, 1, 3.0}}) {
        const Totals t = compare(*sat, site, c);
        if (std::string(o.name) == "GEO IN VIEW" && where.lat == 45) {
          geoInView.steps += t.steps;
          geoInView.evaluations += t.evaluations;
        }
      }
    }
  }
  // A satellite almost still in the sky leaves long stretches to jump, so fewer than a tenth of
  // the steps may be computed here, against a third for the catalogue sample.
  EXPECT_LT(geoInView.evaluations * 10, geoInView.steps) << geoInView.evaluations << " of " << geoInView.steps;
}

}  // namespace
}  // namespace zm::orbit
