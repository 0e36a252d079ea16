/*
 * Runs the pass search on known orbits and checks its rise, set, culmination, shadow, apogee and
 * dead spot against geometry, the orbit stepper and passes worked out by SGP4. Most tests build a
 * satellite with satelliteFrom, place a SiteRec and call search, which fills a context and hands
 * back the result with its start time. Often a first search locates a pass and a second one starts
 * at a moment chosen from it. The search leaves the satellite as it was; storePassSearch copies
 * the findings in, and two tests cover that step.
 */
#include "orbit/catalogue/ElementSets.h"
#include "orbit/model/ProgramTime.h"
#include "orbit/propagation/PassSearch.h"
#include "ReferenceData.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>

namespace zm::orbit {
namespace {

constexpr double kDaysFrom1904 = 27393.0;  // day number 0.0 in program days
double programSecondsOf(double dayNumber) { return (dayNumber + kDaysFrom1904) * 86400.0; }

// The element set gives its angles in degrees and the orbit code takes radians, so the four angles
// are converted before kepPreCalc derives its values from them. A set that fails to decode marks
// the test as failed but does not stop it. The 24 ones switch on every hour of the day, so the
// active hour check never rejects a pass unless a test changes the string.
SatellitePtr satelliteFrom(const QString& line1, const QString& line2, const QString& name = "SAT") {
  auto sat = std::make_shared<SatelliteObject>(name);
  EXPECT_TRUE(decodeTLE(line1, line2, sat->satKep));
  KepObject& k = sat->satKep;
  k.inclination *= kRadsPerDegree;
  k.epochRAAN *= kRadsPerDegree;
  k.epochArgPerigee *= kRadsPerDegree;
  k.epochMeanAnomaly *= kRadsPerDegree;
  kepPreCalc(*sat);
  sat->setTrackHours(QString(24, QLatin1Char('1')));
  return sat;
}

const QString kIss1 = "1 25544U 98067A   22053.88147859  .00006978  00000-0  13056-3 0  9990";
const QString kIss2 = "2 25544  51.6413 182.6542 0005405 155.4563 353.8725 15.49902234327456";
// A geostationary set near 85 W (python3-sgp4's verification file).
const QString kGeo1 = "1 28626U 05008A   06176.46683397 -.00000205  00000-0  10000-3 0  2190";
const QString kGeo2 = "2 28626   0.0019 286.9433 0000335  13.7918  55.6504  1.00270176  4891";

// Keeps the start in program seconds beside the result, because aosTime and losTime are absolute
// while secondsToAOS counts from the start: losTime - utc is the time left until the set.
struct SearchRun {
  PassSearchResult result;
  double utc;
};

// Leaves the context without a Sun, so no shadow is found through this helper. The local hour is
// fixed at 12, which keeps the active hour check independent of the start time and of the
// machine's time zone.
SearchRun search(const SatelliteObject& sat, SiteRec& site, double t0, double lookAhead = 1.0, bool main = false) {
  PassSearchContext ctx;
  ctx.t0 = t0;
  ctx.isMainSatellite = main;
  ctx.hourOfDayLocal = [](double) { return 12; };
  const double utc = programSecondsOf(t0);
  return {searchPass(sat, lookAhead, utc, site, ctx), utc};
}

TEST(PassSearch, NoPassWithinTheLookAhead) {
  const SatellitePtr iss = satelliteFrom(kIss1, kIss2, "ISS");
  SiteRec site;
  site.setPosition(89, 0, 0);  // never reached by an orbit inclined 51.6 degrees
  const SearchRun run = search(*iss, site, iss->satKep.epochDay, 1.0);
  // 172800 seconds, two days, stands for "no pass". It is longer than the look-aheads used here,
  // so it cannot be mistaken for a real wait.
  EXPECT_EQ(run.result.secondsToAOS, 172800);
  EXPECT_EQ(run.result.maxElevation, -90);
  EXPECT_EQ(run.result.aosTime, 0);
  EXPECT_TRUE(run.result.passElevs.empty());
  EXPECT_FALSE(run.result.satActivePass);
  // The capture must exist before the store, whose log line it has to catch. The line shows the
  // look-ahead and the elapsed time with four decimals.
  test::LogCapture log;
  EXPECT_TRUE(storePassSearch(*iss, run.result, site, 1.0, 2.5));
  EXPECT_TRUE(log.contains("satelliteCalculations: ISS          timeToLookAhead:[1.0000] decimal days, elapsed:[2.5000] "));
  EXPECT_EQ(iss->secondsToAOS, 172800);
  EXPECT_EQ(iss->maxElevation, -90);
}

// With a look-ahead of 0 not even the position at the start is computed, so the result holds its
// initial values: the no-pass wait, -90 degrees and no set.
TEST(PassSearch, NothingComputedWithoutLookAhead) {
  const SatellitePtr iss = satelliteFrom(kIss1, kIss2);
  SiteRec site;
  const SearchRun run = search(*iss, site, iss->satKep.epochDay, 0);
  EXPECT_FALSE(run.result.computedPresent);
  EXPECT_EQ(run.result.secondsToAOS, 172800);
  EXPECT_EQ(run.result.maxElevation, -90);
  EXPECT_EQ(run.result.losTime, 0);
}

TEST(PassSearch, InViewAtTheStartAndTheProfile) {
  const SatellitePtr iss = satelliteFrom(kIss1, kIss2);
  SiteRec site;
  site.setPosition(45, 75, 100);
  // Find a pass, then start the search inside it.
  const SearchRun first = search(*iss, site, iss->satKep.epochDay);
  // Without a pass the wait would be 172800 and the start computed below would lie in no pass at
  // all, so the test stops here.
  ASSERT_LT(first.result.secondsToAOS, 86400);
  const double inside = iss->satKep.epochDay + (first.result.secondsToAOS + 60) / 86400.0;
  const SearchRun in = search(*iss, site, inside);
  EXPECT_EQ(in.result.secondsToAOS, 0);
  EXPECT_EQ(in.result.aosTime, in.utc);
  EXPECT_GE(in.result.elevationDegs, 0);
  // With a rise at 3000 s and a set at 3600 s, the second search starts at 3060 s and must find
  // the set 540 s on. Two seconds of slack allow for the two walks stepping from different starts.
  EXPECT_NEAR(in.result.losTime - in.utc, first.result.losTime - first.utc - first.result.secondsToAOS - 60, 2);
  EXPECT_EQ(in.result.passLength, static_cast<unsigned>(in.result.losTime - in.utc));

  // One profile entry per 12 steps, the steps being seconds through the pass.
  for (const SearchRun& r : {first, in}) {
    // A pass of 600 seconds should give 50 entries, one more or less depending on where the steps
    // fall. No profile exceeds 1200 entries, the number that 14400 one-second steps would fill.
    const double expected = r.result.passLength / 12.0;
    EXPECT_NEAR(static_cast<double>(r.result.passElevs.size()), expected, 1.0);
    for (int e : r.result.passElevs) EXPECT_GE(e, 0);
    EXPECT_LE(r.result.passElevs.size(), 1200u);
  }
  // The culmination is the last rising second above the horizon.
  EXPECT_GT(first.result.secondsToMAXE, first.result.secondsToAOS);
  EXPECT_LT(first.result.secondsToMAXE, first.result.secondsToAOS + first.result.passLength);
}

// A losTime of 0 means that no set was found within the look-ahead, and passLength then stays 0
// although the satellite is in view throughout. A day's 86400 steps would give 7200 entries at one
// per 12, so the profile stops at its limit of 1200.
TEST(PassSearch, GeostationaryInViewHasNoLos) {
  const SatellitePtr geo = satelliteFrom(kGeo1, kGeo2, "GEO");
  EXPECT_TRUE(geo->satKep.geostationary);
  SiteRec site;
  site.setPosition(45, 75, 100);
  const SearchRun run = search(*geo, site, geo->satKep.epochDay, 1.0);
  EXPECT_EQ(run.result.secondsToAOS, 0);
  EXPECT_GT(run.result.maxElevation, 20);
  EXPECT_EQ(run.result.losTime, 0);
  EXPECT_EQ(run.result.passLength, 0u);
  EXPECT_EQ(run.result.passElevs.size(), 1200u);  // a day in view fills the profile
}

TEST(PassSearch, ActiveHourAndMinimumElevation) {
  const SatellitePtr iss = satelliteFrom(kIss1, kIss2);
  SiteRec site;
  site.setPosition(45, 75, 100);
  SearchRun run = search(*iss, site, iss->satKep.epochDay);
  EXPECT_TRUE(run.result.satActivePass);
  // Puts the minimum a tenth of a degree above this pass's culmination, so the pass is still found
  // but no longer counts as active.
  site.setMinimumElevation(run.result.maxElevation + 0.1);
  EXPECT_FALSE(search(*iss, site, iss->satKep.epochDay).result.satActivePass);
  // Taking the minimum back to 0 leaves the hour as the only reason to reject the pass. Twelve
  // characters come before the "0", which makes it the one for hour 12, the hour that the context
  // reports.
  site.setMinimumElevation(0);
  iss->setTrackHours(QString(12, QLatin1Char('1')) + "0" + QString(11, QLatin1Char('1')));  // hour 12 off
  EXPECT_FALSE(search(*iss, site, iss->satKep.epochDay).result.satActivePass);
}

// The satellite's sub-point (latitude degrees, West longitude degrees) at day number t.
std::pair<double, double> subPointAt(const SatelliteObject& sat, double t) {
  // Works from the stepper alone, without the pass search, so the tests can place a station under
  // the track independently of the results they check.
  const OrbitStepper::Result s = OrbitStepper(sat).step(t);
  const double D = std::floor(t);
  double lat = 0, lonW = 0;
  subSatellitePoint(s.position, siderealLookAngle(t, D, newcombSiderealFraction(D)), lat, lonW);
  return {lat / kRadsPerDegree, lonW / kRadsPerDegree};
}

// A fixed Sun makes the shadow fall at the same place in every run. The squares of the three
// factors sum to 0.9974, so the vector's length agrees with orbitRadius to about a thousandth.
SunState sunInTheEquinoxDirection() {
  SunState sun;
  sun.orbitRadius = 1.4759e8;
  sun.position = {sun.orbitRadius * 0.83, sun.orbitRadius * -0.51, sun.orbitRadius * -0.22};
  sun.eccentricity = 0.0167;
  sun.trueAnomaly = 0.9;
  return sun;
}

// Builds its own context because the search helper sets no Sun. The reported change is then
// checked by computing the shadow directly at single moments around it.
TEST(PassSearch, EclipseChangeAndNeverForTheSun) {
  SiteRec site;
  site.setPosition(45, 75, 100);
  const SunState sun = sunInTheEquinoxDirection();
  PassSearchContext ctx;
  ctx.hourOfDayLocal = [](double) { return 12; };
  ctx.sun = sun;
  const SatellitePtr iss = satelliteFrom(kIss1, kIss2, "ISS");
  const double t0 = iss->satKep.epochDay + 0.2;
  ctx.t0 = t0;
  const PassSearchResult r = searchPass(*iss, 1.0, programSecondsOf(t0), site, ctx);
  // The shadow changes within one revolution; the step at that second is on the other side, the
  // step a coarse step (one minute) before was not.
  ASSERT_GT(r.secondsToECL, 0);
  // One revolution takes 86400 / 15.499, about 5575 seconds, so a later change would mean that the
  // first one was missed.
  EXPECT_LT(r.secondsToECL, 5580);
  const auto shadowAt = [&](double seconds) {
    const OrbitStepper::Result s = OrbitStepper(*iss).step(t0 + seconds / 86400.0);
    return eclipsed(s.position, s.radius, sun);
  };
  EXPECT_EQ(shadowAt(0), r.eclipsed);
  // Half a second is added so that rounding in the day number cannot put the moment just before
  // the change.
  EXPECT_NE(shadowAt(r.secondsToECL + 0.5), r.eclipsed);
  EXPECT_EQ(shadowAt(r.secondsToECL - 61), r.eclipsed);

  // The same orbit named "Sun" never sets it; without a Sun nothing is ever in shadow.
  const SatellitePtr named = satelliteFrom(kIss1, kIss2, "Sun");
  EXPECT_EQ(searchPass(*named, 1.0, programSecondsOf(t0), site, ctx).secondsToECL, 0);
  ctx.sun.reset();
  const PassSearchResult dark = searchPass(*iss, 1.0, programSecondsOf(t0), site, ctx);
  EXPECT_FALSE(dark.eclipsed);
  EXPECT_EQ(dark.secondsToECL, 0);
}

// The elements are filled in by hand, with the angles already in radians, so the conversion in
// satelliteFrom is not needed; kepPreCalc must still run once they are all set.
TEST(PassSearch, ApogeeTimeOfAMolniyaOrbit) {
  auto sat = std::make_shared<SatelliteObject>(QStringLiteral("MOLNIYA"));
  KepObject& k = sat->satKep;
  k.epochDay = 15755.5;
  k.epochMeanMotion = 2.00613;
  k.eccentricity = 0.74;
  k.inclination = 63.4 * kRadsPerDegree;
  k.epochRAAN = 100 * kRadsPerDegree;
  k.epochArgPerigee = 270 * kRadsPerDegree;
  k.epochMeanAnomaly = 150 * kRadsPerDegree;
  k.orbitNum = 7;
  kepPreCalc(*sat);
  sat->setTrackHours(QString(24, QLatin1Char('1')));
  // Mean anomaly 180 about an hour after the epoch; the station under the apogee sees it for hours.
  const double degreesPerSecond = k.epochMeanMotion * 360.0 / 86400.0;
  // The mean anomaly has 30 degrees to go at 2.00613 * 360 / 86400 = 0.00836 degrees a second,
  // which takes about 3589 seconds.
  const double toApogee = 30.0 / degreesPerSecond;
  const auto [lat, lonW] = subPointAt(*sat, k.epochDay + toApogee / 86400.0);
  SiteRec site;
  site.setPosition(lat, lonW, 0);
  const SearchRun run = search(*sat, site, k.epochDay, 1.0);
  EXPECT_EQ(run.result.secondsToAOS, 0);
  // The last whole second with the mean anomaly within 0.1 degree of 180.
  const double lastInWindow = std::floor((180.1 - 150.0) / degreesPerSecond - 1e-6);
  EXPECT_NEAR(run.result.apogeeTime - run.utc, lastInWindow, 1.0);
  EXPECT_GT(run.result.losTime, run.result.apogeeTime);
}

TEST(PassSearch, RisingAndAscendingDescribeTheSecondAfterTheStart) {
  const SatellitePtr iss = satelliteFrom(kIss1, kIss2);
  SiteRec site;
  site.setPosition(45, 75, 100);
  const double epoch = iss->satKep.epochDay;
  const SearchRun first = search(*iss, site, epoch);
  ASSERT_LT(first.result.secondsToAOS, 86400);
  const double aos = first.result.secondsToAOS, culmination = first.result.secondsToMAXE;
  // The rows below start 20 seconds after the rise and 5 seconds before the culmination. More than
  // 25 seconds between the two events keep both starts on the rising side and in that order.
  ASSERT_GT(culmination, aos + 25);
  struct Row {
    double seconds;
    bool rising;
  };
  const OrbitStepper stepper(*iss);
  for (const Row& row : {Row{aos + 20, true}, Row{culmination - 5, true}, Row{culmination + 20, false},
                         Row{first.result.passLength + aos - 10, false}}) {
    const double t0 = epoch + row.seconds / 86400.0;
    const SearchRun run = search(*iss, site, t0);
    EXPECT_TRUE(run.result.reachedStep3);
    EXPECT_EQ(run.result.elevationRising, row.rising) << row.seconds;
    // Altitude between one and two seconds after the start, from the orbit alone.
    const bool ascending = stepper.step(t0 + 2 * 1.1574074074074073e-05).radius > stepper.step(t0 + 1.1574074074074073e-05).radius;
    EXPECT_EQ(run.result.altitudeAscending, ascending) << row.seconds;
  }
  // Both halves of the orbit were seen.
  bool sawUp = false, sawDown = false;
  // Starts six minutes apart over an hour and a half cover nearly a whole revolution of about 1.55
  // hours, so both the climbing and the sinking half are met. The look-ahead of 0.01 days is
  // enough, as the flag depends only on the first seconds.
  for (double hours = 0; hours < 1.6; hours += 0.1) {
    const bool up = search(*iss, site, epoch + hours / 24, 0.01).result.altitudeAscending;
    (up ? sawUp : sawDown) = true;
  }
  EXPECT_TRUE(sawUp && sawDown);
}

// From here on the elevation only falls, so the walk meets no culmination: its two times stay 0
// and the elevation at the start serves as the maximum. The set must still be the one that the
// earlier search found.
TEST(PassSearch, StartAfterTheCulmination) {
  const SatellitePtr iss = satelliteFrom(kIss1, kIss2);
  SiteRec site;
  site.setPosition(45, 75, 100);
  const SearchRun first = search(*iss, site, iss->satKep.epochDay);
  const double start = iss->satKep.epochDay + (first.result.secondsToMAXE + 30) / 86400.0;
  const SearchRun late = search(*iss, site, start);
  EXPECT_EQ(late.result.secondsToAOS, 0);
  EXPECT_EQ(late.result.secondsToMAXE, 0);
  EXPECT_EQ(late.result.maxETime, 0);
  EXPECT_EQ(late.result.maxElevation, late.result.elevationDegs);
  EXPECT_LT(late.result.maxElevation, first.result.maxElevation);
  EXPECT_NEAR(late.result.losTime, first.result.losTime, 2);
}

TEST(PassSearch, OverHorizonMinusFiveGoesOnAfterTheSet) {
  const SatellitePtr iss = satelliteFrom(kIss1, kIss2);
  const double t0 = iss->satKep.epochDay;
  int tailCrossings = 0, passes = 0;
  // Sites around the globe: for some of them the track reaches the site's meridian only after the
  // set, while the elevation is between 0 and -5 degrees; that crossing counts.
  for (double lat : {-30.0, 0.0, 30.0}) {
    // Steps of 3 degrees give 120 sites on each of three latitudes. The dead side is 2 south of
    // the equator and 1 elsewhere, the equator included.
    for (double lonW = 0; lonW < 360; lonW += 3) {
      SiteRec site;
      site.setPosition(lat, lonW, 100);
      site.deadSpotState = lat < 0 ? 2 : 1;
      site.overHorizonDegrees = 0;
      const SearchRun atZero = search(*iss, site, t0, 0.5, true);
      // Without a set within half a day there is no stretch after it to compare, so the site is
      // skipped. The check on passes at the end makes sure that enough sites remain.
      if (atZero.result.losTime == 0) continue;
      site.overHorizonDegrees = -5;
      const SearchRun atMinusFive = search(*iss, site, t0, 0.5, true);
      ++passes;
      // LOS is still the first second below 0; the search went on below it.
      ASSERT_EQ(atMinusFive.result.losTime, atZero.result.losTime) << lonW;
      ASSERT_EQ(atMinusFive.result.passLength, atZero.result.passLength) << lonW;
      ASSERT_EQ(atMinusFive.result.maxElevation, atZero.result.maxElevation) << lonW;
      // The threshold of -5 only adds steps after the set, so the walk must be longer while the
      // set, the pass length and the maximum stay the same.
      EXPECT_GT(atMinusFive.result.steps, atZero.result.steps) << lonW;
      if (atZero.result.deadSpotCrossed) {
        EXPECT_TRUE(atMinusFive.result.deadSpotCrossed) << lonW;
      }
      // Counts the crossings that only the longer walk sees. If there were none, the loop would
      // not show that the stretch below the horizon is watched.
      if (atMinusFive.result.deadSpotCrossed && !atZero.result.deadSpotCrossed) ++tailCrossings;
    }
  }
  EXPECT_GT(passes, 50);
  EXPECT_GT(tailCrossings, 0);
}

TEST(PassSearch, DeadSpotStatesWithAKnownCrossing) {
  // The track crosses the meridian of a station 5 degrees north (then south) of its culmination
  // point: north of the track the dead side "south" (state 1) fires, south of it "north" (state 2).
  const SatellitePtr iss = satelliteFrom(kIss1, kIss2);
  SiteRec home;
  home.setPosition(45, 75, 100);
  const SearchRun first = search(*iss, home, iss->satKep.epochDay);
  const double crossing = iss->satKep.epochDay + first.result.secondsToMAXE / 86400.0;
  const auto [lat, lonW] = subPointAt(*iss, crossing);
  struct Row {
    double latOffset;
    // State 0 watches neither side, so its two rows must report no crossing although the track
    // passes the same meridian.
    int state;
    bool crossed;
  };
  for (const Row& row : {Row{5, 1, true}, Row{5, 2, false}, Row{-5, 1, false}, Row{-5, 2, true}, Row{5, 0, false},
                         Row{-5, 0, false}}) {
    SiteRec site;
    site.setPosition(lat + row.latOffset, lonW, 0);
    site.deadSpotState = row.state;
    const SearchRun run = search(*iss, site, crossing - 600 / 86400.0, 1.0, true);
    // The search starts 600 seconds before the crossing. A rise within that time means that the
    // station's first pass has begun when the satellite reaches the meridian, so the expected
    // value belongs to that pass.
    ASSERT_LT(run.result.secondsToAOS, 600);
    EXPECT_EQ(run.result.deadSpotCrossed, row.crossed) << row.latOffset << " state " << row.state;
    // Only the main satellite watches the dead spot.
    if (row.crossed) {
      EXPECT_FALSE(search(*iss, site, crossing - 600 / 86400.0, 1.0, false).result.deadSpotCrossed);
    }
  }
}

TEST(PassSearch, NoWriteThroughTheConstSatellite) {
  const SatellitePtr iss = satelliteFrom(kIss1, kIss2);
  auto channel = std::make_shared<ChannelObject>();
  channel->downlink = 437.8;
  iss->setModes({channel});
  iss->selectedModeIndex = 4;  // past the end: the first channel serves, the index stays
  SiteRec site;
  site.setPosition(45, 75, 100);
  const SearchRun first = search(*iss, site, iss->satKep.epochDay);
  // Starts a minute after the rise, so that the satellite is in view and a path loss is computed
  // from the range at the start.
  const SearchRun in = search(*iss, site, iss->satKep.epochDay + (first.result.secondsToAOS + 60) / 86400.0);
  EXPECT_TRUE(in.result.pathLossComputed);
  EXPECT_NEAR(in.result.pathLoss, calcPathLoss(437.8, in.result.satRange), 1e-9);
  EXPECT_EQ(iss->selectedModeIndex, 4);
}

TEST(PassSearch, OrbitNumberOutOfTheIntegerRangeIsClamped) {
  const SatellitePtr iss = satelliteFrom(kIss1, kIss2);
  SiteRec site;
  // Both values lie beyond the range of a 32-bit integer, which ends at 2147483647. Converting
  // such a double to int is undefined in C++, so it has to be clamped first; a NaN becomes 0.
  iss->satKep.referenceOrbit = 3.5e9;
  EXPECT_EQ(search(*iss, site, iss->satKep.epochDay, 0.01).result.currentOrbit, INT_MAX);
  iss->satKep.referenceOrbit = -3.5e9;
  EXPECT_EQ(search(*iss, site, iss->satKep.epochDay, 0.01).result.currentOrbit, INT_MIN);
  iss->satKep.referenceOrbit = std::nan("");
  const SearchRun run = search(*iss, site, iss->satKep.epochDay, 0.01);
  EXPECT_EQ(run.result.currentOrbit, 0);
  EXPECT_EQ(run.result.secondsToAOS, 172800);  // no position, no pass
}

TEST(PassSearch, DeadSpotCrossingNearTheAntimeridian) {
  // A station at 179.5 East: ground tracks crossing its meridian pass the antimeridian on the way.
  const SatellitePtr iss = satelliteFrom(kIss1, kIss2);
  SiteRec site;
  int crossings = 0;
  for (int state : {1, 2}) {
    site.setPosition(30, -179.5, 0);
    site.deadSpotState = state;
    double t = iss->satKep.epochDay;
    // Follows up to twelve passes for each dead side, restarting ten minutes after each set. It
    // stops early when a search finds no set, since there is then no time to go on from.
    for (int k = 0; k < 12; ++k) {
      const SearchRun run = search(*iss, site, t, 1.0, true);
      if (run.result.deadSpotCrossed) ++crossings;
      if (run.result.losTime == 0) break;
      t += (run.result.losTime - run.utc + 600) / 86400.0;
    }
  }
  EXPECT_GT(crossings, 0);
}

TEST(PassSearch, AgreesWithSgp4OverADay) {
  const std::vector<test::CsvRow> rows = test::readCsv(test::toolsFile("sgp4_passes.csv"));
  ASSERT_GT(rows.size(), 20u);
  SiteRec site;
  site.setPosition(45, 75, 100);
  int compared = 0;
  double worstAos = 0, worstLos = 0, worstMax = 0;
  QString currentSet;
  SatellitePtr sat;
  std::vector<PassSearchResult> ours;
  std::vector<double> oursUtc;
  for (const test::CsvRow& row : rows) {
    // Rows of the same element set are expected to follow one another: our passes are worked out
    // once when line1 changes and then serve all of its rows.
    if (row.text("line1") != currentSet) {
      currentSet = row.text("line1");
      sat = satelliteFrom(row.text("line1"), row.text("line2"));
      ours.clear();
      // Every pass of our own over the day, each search starting after the last set.
      double t = sat->satKep.epochDay;
      const double end = t + 1.0;
      while (t < end) {
        // The look-ahead shrinks with each pass so that no search runs past the end of the day. A
        // pass that has not set by then has no losTime and ends the loop.
        const SearchRun run = search(*sat, site, t, end - t);
        if (run.result.secondsToAOS == 172800 || run.result.losTime == 0) break;
        PassSearchResult r = run.result;
        // The reference counts seconds from the epoch, so both times are brought to that origin.
        // This must come before t is moved on, as the next start is computed from the converted
        // losTime, one second after the set.
        r.aosTime = (r.aosTime - programSecondsOf(sat->satKep.epochDay));
        r.losTime = (r.losTime - programSecondsOf(sat->satKep.epochDay));
        ours.push_back(r);
        t = sat->satKep.epochDay + (r.losTime + 1) / 86400.0;
      }
    }
    // A pass that barely clears the horizon can shift by minutes or vanish with a tiny difference
    // in elevation, so the comparison leaves it out.
    if (row.number("maxel") <= 1) continue;
    const PassSearchResult* match = nullptr;
    for (const PassSearchResult& r : ours)
      if (std::fabs(r.aosTime - row.number("aos")) < 120) match = &r;
    ASSERT_NE(match, nullptr) << "no pass near " << row.number("aos") << " s for " << currentSet.toStdString();
    const double dAos = std::fabs(match->aosTime - row.number("aos"));
    const double dLos = std::fabs(match->losTime - row.number("los"));
    const double dMax = std::fabs(match->maxElevation - row.number("maxel"));
    worstAos = std::max(worstAos, dAos);
    worstLos = std::max(worstLos, dLos);
    worstMax = std::max(worstMax, dMax);
    EXPECT_LE(dAos, 15) << currentSet.toStdString();
    EXPECT_LE(dLos, 15) << currentSet.toStdString();
    EXPECT_LE(dMax, 1.0) << currentSet.toStdString();
    ++compared;
  }
  // Guards against a comparison that passes because nearly every row was skipped.
  EXPECT_GT(compared, 15);
  std::printf("passes compared %d: worst AOS %.1f s, LOS %.1f s, maximum elevation %.2f deg\n", compared, worstAos,
              worstLos, worstMax);
}

TEST(PassSearch, StoresIntoTheSatelliteUnderItsLock) {
  const SatellitePtr iss = satelliteFrom(kIss1, kIss2);
  SiteRec site;
  site.setPosition(45, 75, 100);
  SearchRun run = search(*iss, site, iss->satKep.epochDay);
  EXPECT_TRUE(storePassSearch(*iss, run.result, site, 1.0, 0));
  EXPECT_DOUBLE_EQ(iss->secondsToAOS, run.result.secondsToAOS);
  EXPECT_DOUBLE_EQ(iss->azimuthDegs, run.result.azimuthDegs);
  EXPECT_EQ(iss->passElevs()->size(), run.result.passElevs.size());
  EXPECT_EQ(static_cast<bool>(iss->aos), run.result.elevationDegs >= 0);
  // A held lock: nothing is written and the caller hears of it.
  iss->satObjectLock.lock();
  // A value that the first store did not write, so finding it in the satellite afterwards would
  // show that the refused store had written after all.
  run.result.secondsToAOS = 1234;
  test::LogCapture log;
  EXPECT_FALSE(storePassSearch(*iss, run.result, site, 1.0, 0));
  iss->satObjectLock.unlock();
  EXPECT_NE(iss->secondsToAOS, 1234);
}

// The free-space formula for MHz and kilometres: 1000 km contribute 20 * log10(1000) = 60 dB and
// 145.9 MHz about 43.28, which makes 135.73 dB in all.
TEST(PassSearch, PathLoss) {
  EXPECT_NEAR(calcPathLoss(145.9, 1000), 32.45 + 20 * std::log10(145.9) + 60, 1e-9);
}

}  // namespace
}  // namespace zm::orbit
