#include "orbit/catalogue/ElementSets.h"
#include "orbit/model/ProgramTime.h"
#include "orbit/propagation/PassSearch.h"
#include "ReferenceData.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace zm::orbit {
namespace {

constexpr double kDaysFrom1904 = 27393.0;  // day number 0.0 in program days
double programSecondsOf(double dayNumber) { return (dayNumber + kDaysFrom1904) * 86400.0; }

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

struct SearchRun {
  PassSearchResult result;
  double utc;
};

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
  EXPECT_EQ(run.result.secondsToAOS, 172800);
  EXPECT_EQ(run.result.maxElevation, -90);
  EXPECT_EQ(run.result.aosTime, 0);
  EXPECT_TRUE(run.result.passElevs.empty());
  EXPECT_FALSE(run.result.satActivePass);
  test::LogCapture log;
  EXPECT_TRUE(storePassSearch(*iss, run.result, site, 1.0, 2.5));
  EXPECT_TRUE(log.contains("satelliteCalculations: ISS          timeToLookAhead:[1.0000] decimal days, elapsed:[2.5000] "));
  EXPECT_EQ(iss->secondsToAOS, 172800);
  EXPECT_EQ(iss->maxElevation, -90);
}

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
  ASSERT_LT(first.result.secondsToAOS, 86400);
  const double inside = iss->satKep.epochDay + (first.result.secondsToAOS + 60) / 86400.0;
  const SearchRun in = search(*iss, site, inside);
  EXPECT_EQ(in.result.secondsToAOS, 0);
  EXPECT_EQ(in.result.aosTime, in.utc);
  EXPECT_GE(in.result.elevationDegs, 0);
  EXPECT_NEAR(in.result.losTime - in.utc, first.result.losTime - first.utc - first.result.secondsToAOS - 60, 2);
  EXPECT_EQ(in.result.passLength, static_cast<unsigned>(in.result.losTime - in.utc));

  // One profile entry per 12 steps, the steps being seconds through the pass.
  for (const SearchRun& r : {first, in}) {
    const double expected = r.result.passLength / 12.0;
    EXPECT_NEAR(static_cast<double>(r.result.passElevs.size()), expected, 1.0);
    for (int e : r.result.passElevs) EXPECT_GE(e, 0);
    EXPECT_LE(r.result.passElevs.size(), 1200u);
  }
  // The culmination is the last rising second above the horizon.
  EXPECT_GT(first.result.secondsToMAXE, first.result.secondsToAOS);
  EXPECT_LT(first.result.secondsToMAXE, first.result.secondsToAOS + first.result.passLength);
}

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
  site.setMinimumElevation(run.result.maxElevation + 0.1);
  EXPECT_FALSE(search(*iss, site, iss->satKep.epochDay).result.satActivePass);
  site.setMinimumElevation(0);
  iss->setTrackHours(QString(12, QLatin1Char('1')) + "0" + QString(11, QLatin1Char('1')));  // hour 12 off
  EXPECT_FALSE(search(*iss, site, iss->satKep.epochDay).result.satActivePass);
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
    if (row.text("line1") != currentSet) {
      currentSet = row.text("line1");
      sat = satelliteFrom(row.text("line1"), row.text("line2"));
      ours.clear();
      // Every pass of our own over the day, each search starting after the last set.
      double t = sat->satKep.epochDay;
      const double end = t + 1.0;
      while (t < end) {
        const SearchRun run = search(*sat, site, t, end - t);
        if (run.result.secondsToAOS == 172800 || run.result.losTime == 0) break;
        PassSearchResult r = run.result;
        r.aosTime = (r.aosTime - programSecondsOf(sat->satKep.epochDay));
        r.losTime = (r.losTime - programSecondsOf(sat->satKep.epochDay));
        ours.push_back(r);
        t = sat->satKep.epochDay + (r.losTime + 1) / 86400.0;
      }
    }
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
  run.result.secondsToAOS = 1234;
  test::LogCapture log;
  EXPECT_FALSE(storePassSearch(*iss, run.result, site, 1.0, 0));
  iss->satObjectLock.unlock();
  EXPECT_NE(iss->secondsToAOS, 1234);
}

TEST(PassSearch, PathLoss) {
  EXPECT_NEAR(calcPathLoss(145.9, 1000), 32.45 + 20 * std::log10(145.9) + 60, 1e-9);
}

}  // namespace
}  // namespace zm::orbit
