// The pass search reused between cycles: walked second by second (and at the cycle's tenth of a
// second), every cycle's results must be those of a full search of that cycle. The present is
// computed afresh and must match to the bit; the events come from the kept search's steps and may lie
// one step of the walk apart (a second in a pass, the coarse step where the walk strides below the
// horizon).

#include "orbit/catalogue/ElementSets.h"
#include "orbit/propagation/PassReuse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace zm::orbit {
namespace {

constexpr double kDaysFrom1904 = 27393.0;
constexpr double kSecondDays = 1.0 / 86400.0;
constexpr double kMainLookAhead = 1.6666666666666667;
constexpr double kEpochDay = 15755.5;  // 2022 February 22, 12h UT

double programSecondsOf(double dayNumber) { return (dayNumber + kDaysFrom1904) * 86400.0; }

const char* kIss1 = "1 25544U 98067A   22053.88147859  .00006978  00000-0  13056-3 0  9990";
const char* kIss2 = "2 25544  51.6423 173.3622 0005271 256.9349 200.9542 15.49827003327254";

SatellitePtr iss() {
  auto sat = std::make_shared<SatelliteObject>(QStringLiteral("ISS (ZARYA)"));
  EXPECT_TRUE(decodeTLE(kIss1, kIss2, sat->satKep));
  KepObject& k = sat->satKep;
  k.inclination *= kRadsPerDegree;
  k.epochRAAN *= kRadsPerDegree;
  k.epochArgPerigee *= kRadsPerDegree;
  k.epochMeanAnomaly *= kRadsPerDegree;
  kepPreCalc(*sat);
  sat->setTrackHours(QString(24, QLatin1Char('1')));
  return sat;
}

// A geostationary satellite over the given East longitude, 0.05 degrees inclined, as real ones drift to.
SatellitePtr geostationary(const char* name, double eastLongitudeDegs) {
  auto sat = std::make_shared<SatelliteObject>(QString::fromLatin1(name));
  KepObject& k = sat->satKep;
  k.epochDay = kEpochDay;
  k.epochMeanMotion = 1.0027;
  k.eccentricity = 0.0002;
  k.inclination = 0.05 * kRadsPerDegree;
  k.epochRAAN = 80 * kRadsPerDegree;
  k.epochArgPerigee = 10 * kRadsPerDegree;
  const double gmst = 360.0 * (0.27518504 + 1.0027379093 * kEpochDay);
  k.epochMeanAnomaly = std::fmod(eastLongitudeDegs + gmst - 90 + 7200.0, 360.0) * kRadsPerDegree;
  k.orbitNum = 1;
  kepPreCalc(*sat);
  sat->setTrackHours(QString(24, QLatin1Char('1')));
  return sat;
}

SunState sunAt(double degrees) {
  SunState sun;
  sun.orbitRadius = 1.4709e8;
  const double a = degrees * kRadsPerDegree;
  sun.position = {sun.orbitRadius * std::cos(a), sun.orbitRadius * std::sin(a) * 0.917,
                  sun.orbitRadius * std::sin(a) * 0.398};
  sun.eccentricity = 0.0167;
  sun.trueAnomaly = 0.9;
  return sun;
}

PassSearchContext mainContext(double t0) {
  PassSearchContext ctx;
  ctx.t0 = t0;
  ctx.isMainSatellite = true;
  ctx.sun = sunAt(35);
  ctx.hourOfDayLocal = [](double) { return 12; };
  return ctx;
}

// Within `tolerance` seconds, or both without the event.
void expectNear(double reused, double fresh, double none, double tolerance, const char* what) {
  if (reused == none || fresh == none) EXPECT_EQ(reused, fresh) << what;
  else EXPECT_NEAR(reused, fresh, tolerance) << what;
}

// Each profile entry lies between the full search's neighbouring entries, give or take the rounding:
// the kept entries are at most half a profile interval (six steps) from this cycle's.
void expectSameProfile(const ElevationProfile& reused, const ElevationProfile& fresh) {
  ASSERT_LE(std::abs(static_cast<long>(reused.size()) - static_cast<long>(fresh.size())), 1L)
      << reused.size() << " against " << fresh.size();
  for (size_t j = 0; j < reused.size() && !fresh.empty(); ++j) {
    const size_t from = j == 0 ? 0 : j - 1, to = std::min(j + 1, fresh.size() - 1);
    const int low = *std::min_element(fresh.begin() + static_cast<long>(std::min(from, to)), fresh.begin() + static_cast<long>(to) + 1);
    const int high = *std::max_element(fresh.begin() + static_cast<long>(std::min(from, to)), fresh.begin() + static_cast<long>(to) + 1);
    ASSERT_GE(reused[j], low - 1) << "entry " << j;
    ASSERT_LE(reused[j], high + 1) << "entry " << j;
  }
}

void expectSamePass(const PassSearchResult& a, const PassSearchResult& b, double coarseSeconds) {
  // The present, computed afresh: to the bit.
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
  EXPECT_EQ(a.pathLossComputed, b.pathLossComputed);
  EXPECT_EQ(a.pathLoss, b.pathLoss);
  EXPECT_EQ(a.deadSpotCrossed, b.deadSpotCrossed);
  // The pass: the same events, a step of the walk apart at most.
  EXPECT_EQ(a.satActivePass, b.satActivePass);
  expectNear(a.secondsToAOS, b.secondsToAOS, kNoPassSeconds, 1.0, "secondsToAOS");
  expectNear(a.aosTime, b.aosTime, 0, 1.0, "aosTime");
  EXPECT_EQ(a.secondsToAOS == 0, b.secondsToAOS == 0) << "in a pass";
  expectNear(a.maxElevation, b.maxElevation, kNoPassElevation, 0.05, "maxElevation");
  expectNear(a.secondsToMAXE, b.secondsToMAXE, 0, 2.0, "secondsToMAXE");
  expectNear(a.maxETime, b.maxETime, 0, 2.0, "maxETime");
  expectNear(a.losTime, b.losTime, 0, 2.0, "losTime");
  EXPECT_NEAR(static_cast<double>(a.passLength), static_cast<double>(b.passLength), 2.0) << "passLength";
  expectNear(a.secondsToECL, b.secondsToECL, 0, coarseSeconds + 2.0, "secondsToECL");
  expectNear(a.apogeeTime, b.apogeeTime, 0, coarseSeconds + 2.0, "apogeeTime");
  expectSameProfile(a.passElevs, b.passElevs);
}

struct Walk {
  double from;       // day number
  double seconds;    // span walked
  double step = 1;   // seconds
};

// Walks the span, comparing every cycle; returns the number of cycles.
int walkAndCompare(PassReuse& reuse, const SatelliteObject& sat, SiteRec& site, const Walk& w, double coarseSeconds,
                   const std::string& what) {
  int cycles = 0;
  for (double s = 0; s <= w.seconds; s += w.step, ++cycles) {
    const double t0 = w.from + s * kSecondDays;
    const PassSearchContext ctx = mainContext(t0);
    const double utc = programSecondsOf(t0);
    const PassSearchResult reused = reuse.search(sat, kMainLookAhead, utc, site, ctx);
    const PassSearchResult fresh = searchPass(sat, kMainLookAhead, utc, site, ctx);
    SCOPED_TRACE(what + " at " + std::to_string(s) + " s");
    expectSamePass(reused, fresh, coarseSeconds);
    if (::testing::Test::HasFatalFailure()) return cycles;
  }
  return cycles;
}

TEST(PassReuse, GeostationaryInViewMatchesFullSearchesAndSearchesRarely) {
  const SatellitePtr geo = geostationary("GEO IN VIEW", -75);
  SiteRec site;
  site.setPosition(45, 75, 100);
  PassReuse reuse(300);
  const int cycles = walkAndCompare(reuse, *geo, site, {kEpochDay + 0.3, 1200}, 600, "in view");
  EXPECT_GT(reuse.reuses(), cycles - 10);
  EXPECT_LE(reuse.fullSearches(), 5);
  // It stays in view: a pass in progress to the window's end, never ending.
  const PassSearchResult last = searchPass(*geo, kMainLookAhead, 0, site, mainContext(kEpochDay + 0.3));
  EXPECT_EQ(last.secondsToAOS, 0);
  EXPECT_EQ(last.losTime, 0);
}

TEST(PassReuse, GeostationaryNeverRisingMatchesFullSearches) {
  const SatellitePtr geo = geostationary("GEO FAR SIDE", 105);
  SiteRec site;
  site.setPosition(45, 75, 100);
  PassReuse reuse(300);
  const int cycles = walkAndCompare(reuse, *geo, site, {kEpochDay + 0.7, 1200}, 600, "never rises");
  EXPECT_GT(reuse.reuses(), cycles - 10);
  const PassSearchResult last = searchPass(*geo, kMainLookAhead, 0, site, mainContext(kEpochDay + 0.7));
  EXPECT_EQ(last.secondsToAOS, kNoPassSeconds);
}

// The ISS's next pass over the site after the given day number: its AOS and LOS (day numbers).
std::pair<double, double> nextPass(const SatelliteObject& sat, SiteRec& site, double from) {
  const double utc = programSecondsOf(from);
  const PassSearchResult r = searchPass(sat, kMainLookAhead, utc, site, mainContext(from));
  return {from + r.secondsToAOS * kSecondDays, from + (r.losTime - utc) * kSecondDays};
}

TEST(PassReuse, LowSatelliteAcrossRiseAndSetMatchesFullSearches) {
  const SatellitePtr sat = iss();
  // overHorizonDegrees -5: the walk goes on after the set until the satellite is 5 degrees below.
  for (const double overHorizon : {0.0, -5.0}) {
    SCOPED_TRACE("overHorizonDegrees " + std::to_string(overHorizon));
    SiteRec site;
    site.setPosition(45, 75, 100);
    site.overHorizonDegrees = overHorizon;
    const auto [aos, los] = nextPass(*sat, site, sat->satKep.epochDay + 0.2);
    ASSERT_GT(los, aos);
    PassReuse reuse;
    // Second by second from before the rise to well after the set, then at the cycle's tenth of a
    // second around the next rise.
    const int cycles =
        walkAndCompare(reuse, *sat, site, {aos - 150 * kSecondDays, (los - aos) * 86400 + 600}, 60, "pass");
    EXPECT_GT(reuse.reuses(), cycles / 2);
    // The pass that ended was not reused past its set: a full search followed it.
    EXPECT_GE(reuse.fullSearches(), 2);
    const auto [aos2, los2] = nextPass(*sat, site, los + 600 * kSecondDays);
    walkAndCompare(reuse, *sat, site, {aos2 - 20 * kSecondDays, 40, 0.1}, 60, "next rise");
  }
}

TEST(PassReuse, TimeJumpsAndChangedElementsOrSiteSearchAgain) {
  const SatellitePtr sat = iss();
  const SatellitePtr moved = iss();  // new elements: the same satellite half an orbit on
  moved->satKep.epochMeanAnomaly += kPi;
  kepPreCalc(*moved);
  SiteRec site;
  site.setPosition(45, 75, 100);
  PassReuse reuse;
  const double start = sat->satKep.epochDay + 0.2;
  walkAndCompare(reuse, *sat, site, {start, 60}, 60, "before the change");

  struct Change {
    const char* what;
    double from;  // day number
    const SatelliteObject* sat;
    std::function<void()> change;
  };
  const double later = start + 2.0 / 24;
  const Change changes[] = {
      {"time slider ahead two hours", later, sat.get(), [] {}},
      {"time slider back half an hour", later - 0.5 / 24, sat.get(), [] {}},
      {"new elements", later - 0.5 / 24 + 61 * kSecondDays, moved.get(), [] {}},
      {"site moved", later - 0.5 / 24 + 122 * kSecondDays, moved.get(), [&] { site.setPosition(-33.9, -151.2, 40); }},
      {"minimum elevation", later - 0.5 / 24 + 183 * kSecondDays, moved.get(), [&] { site.setMinimumElevation(30); }},
      {"overHorizonDegrees", later - 0.5 / 24 + 244 * kSecondDays, moved.get(), [&] { site.overHorizonDegrees = -5.0; }},
  };
  for (const Change& c : changes) {
    c.change();
    const long before = reuse.fullSearches();
    walkAndCompare(reuse, *c.sat, site, {c.from, 0}, 60, c.what);
    EXPECT_EQ(reuse.fullSearches(), before + 1) << c.what << ": the first cycle after it searches in full";
    walkAndCompare(reuse, *c.sat, site, {c.from + kSecondDays, 60}, 60, c.what);
  }
  EXPECT_GT(reuse.reuses(), 300);
}

}  // namespace
}  // namespace zm::orbit
