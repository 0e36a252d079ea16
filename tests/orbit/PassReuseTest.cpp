// The pass search reused between cycles: walked second by second (and at fractions of a second),
// every cycle's results must be those of a full search of that cycle, to the bit.

#include "orbit/catalogue/ElementSets.h"
#include "orbit/catalogue/SunMoon.h"
#include "orbit/propagation/PassReuse.h"
#include "tests/orbit/PassTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>

namespace zm::orbit {
namespace {

using namespace passtest;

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

struct Walk {
  double from;       // day number
  double seconds;    // span walked
  double step = 1;   // seconds
};

// What the walk saw of the full searches it compared with.
struct Seen {
  int cycles = 0;
  int deadSpotCrossed = 0;
  int apogee = 0;  // cycles whose walk found an apogee
};

// Walks the span, comparing every cycle with a full search of it; stops at the first cycle that
// differs.
Seen walkAndCompare(PassReuse& reuse, const SatelliteObject& sat, SiteRec& site, const Walk& w,
                    const std::string& what, const std::function<void(PassSearchContext&)>& adjust = {}) {
  Seen seen;
  for (int n = 0; n * w.step <= w.seconds; ++n, ++seen.cycles) {
    const double t0 = w.from + n * w.step * kSecondDays;
    PassSearchContext ctx = mainContext(t0);
    if (adjust) adjust(ctx);
    const double utc = programSecondsOf(t0);
    const PassSearchResult reused = reuse.search(sat, kMainLookAhead, utc, site, ctx);
    const PassSearchResult fresh = searchPass(sat, kMainLookAhead, utc, site, ctx);
    seen.deadSpotCrossed += fresh.deadSpotCrossed;
    seen.apogee += fresh.apogeeTime != 0;
    SCOPED_TRACE(what + " at " + std::to_string(n * w.step) + " s");
    expectSamePass(reused, fresh);
    if (::testing::Test::HasFailure()) return seen;
  }
  return seen;
}

TEST(PassReuse, GeostationaryInViewMatchesFullSearchesAndSearchesRarely) {
  const SatellitePtr geo = geostationary("GEO IN VIEW", -75);
  SiteRec site;
  site.setPosition(45, 75, 100);
  PassReuse reuse(300);
  const Seen seen = walkAndCompare(reuse, *geo, site, {kEpochDay + 0.3, 1200}, "in view");
  EXPECT_GT(reuse.reuses(), seen.cycles - 10);
  EXPECT_LE(reuse.fullSearches(), 5);
  // It stays in view: a pass in progress to the window's end, never ending.
  const PassSearchResult last = searchPass(*geo, kMainLookAhead, 0, site, mainContext(kEpochDay + 0.3));
  EXPECT_EQ(last.secondsToAOS, 0);
  EXPECT_EQ(last.losTime, 0);
  EXPECT_EQ(last.passElevs.size(), 1200u);
}

TEST(PassReuse, GeostationaryNeverRisingMatchesFullSearches) {
  const SatellitePtr geo = geostationary("GEO FAR SIDE", 105);
  SiteRec site;
  site.setPosition(45, 75, 100);
  PassReuse reuse(300);
  const Seen seen = walkAndCompare(reuse, *geo, site, {kEpochDay + 0.7, 1200}, "never rises");
  EXPECT_GT(reuse.reuses(), seen.cycles - 10);
  const PassSearchResult last = searchPass(*geo, kMainLookAhead, 0, site, mainContext(kEpochDay + 0.7));
  EXPECT_EQ(last.secondsToAOS, kNoPassSeconds);
}

// Profile values are read from the kept search only where no rounding edge lies within reach: a
// geostationary satellite whose elevation stays within a few thousandths of a degree of 37.5
// rounds its entries to 37 or 38 as it sways, and each cycle must have every entry as its own walk
// rounds it.
TEST(PassReuse, ProfileValuesAtARoundingEdgeAreThoseOfTheCyclesOwnWalk) {
  const SatellitePtr geo = geostationary("GEO EDGE", -75);
  const double t0 = kEpochDay + 0.3;
  // The site's latitude at which half of the profile's entries round up to 38 (the elevation falls
  // with the latitude there).
  const auto profileAt = [&](double latitude) {
    SiteRec site;
    site.setPosition(latitude, 75, 100);
    return searchPass(*geo, kMainLookAhead, 0, site, mainContext(t0)).passElevs;
  };
  double low = 30, high = 60;
  for (int n = 0; n < 50; ++n) {
    const ElevationProfile p = profileAt((low + high) / 2);
    (std::count(p.begin(), p.end(), 38) > 600 ? low : high) = (low + high) / 2;
  }
  SiteRec site;
  site.setPosition(low, 75, 100);
  const PassSearchResult first = searchPass(*geo, kMainLookAhead, 0, site, mainContext(t0));
  const auto count = [&](int value) { return std::count(first.passElevs.begin(), first.passElevs.end(), value); };
  ASSERT_GT(count(37), 10);
  ASSERT_GT(count(38), 10);

  PassReuse reuse(300);
  const Seen seen = walkAndCompare(reuse, *geo, site, {t0, 120, 0.7}, "at the edge");
  EXPECT_GT(reuse.reuses(), seen.cycles - 5);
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
    const Seen seen = walkAndCompare(reuse, *sat, site, {aos - 150 * kSecondDays, (los - aos) * 86400 + 600}, "pass");
    EXPECT_GT(reuse.reuses(), seen.cycles * 9 / 10);
    // The kept walk stops after its pass: the cycles after the set search in full again.
    EXPECT_GE(reuse.fullSearches(), 2);
    const auto [aos2, los2] = nextPass(*sat, site, los + 600 * kSecondDays);
    walkAndCompare(reuse, *sat, site, {aos2 - 20 * kSecondDays, 40, 0.1}, "next rise");
  }
}

// Each event of a pass (rise, culmination, set, shadow change, apogee) lands on a step of this
// cycle's walk for some start: starts a hundredth of a second apart sweep every step across each.
TEST(PassReuse, EventsOnTheCyclesOwnStepsMatchFullSearches) {
  const SatellitePtr low = iss();
  const SatellitePtr geo = geostationary("GEO IN VIEW", -75);
  SiteRec site;
  site.setPosition(45, 75, 100);
  std::set<std::string> swept;
  for (const auto& [sat, from] : {std::pair{low, low->satKep.epochDay + 0.13}, std::pair{geo, kEpochDay + 0.3}}) {
    const double utc = programSecondsOf(from);
    const PassSearchResult r = searchPass(*sat, kMainLookAhead, utc, site, mainContext(from));
    const struct {
      const char* what;
      double seconds;  // from `from`; 0: no such event
    } events[] = {{"rise", r.secondsToAOS == kNoPassSeconds ? 0 : r.secondsToAOS},
                  {"culmination", r.secondsToMAXE},
                  {"set", r.losTime == 0 ? 0 : r.losTime - utc},
                  {"shadow", r.secondsToECL},
                  {"apogee", r.apogeeTime == 0 ? 0 : r.apogeeTime - utc}};
    for (const auto& e : events) {
      if (e.seconds < 60) continue;
      SCOPED_TRACE(sat->name().toStdString());
      swept.insert(e.what);
      PassReuse reuse(3000);
      const double at = from + e.seconds * kSecondDays;
      walkAndCompare(reuse, *sat, site, {at - 50 * kSecondDays, 0}, e.what);
      const Seen seen = walkAndCompare(reuse, *sat, site, {at - 30 * kSecondDays, 1.5, 0.01}, e.what);
      EXPECT_EQ(reuse.fullSearches(), 1) << e.what;
      EXPECT_EQ(reuse.reuses(), seen.cycles) << e.what;
    }
  }
  EXPECT_EQ(swept.size(), 5u);
}

// Below the horizon and falling, the walk takes minute steps: whether one of them falls within the
// few seconds around apogee depends on the start, and each cycle must find it as its own walk does.
TEST(PassReuse, ApogeeOnACoarseStepMatchesFullSearches) {
  const SatellitePtr sat = iss();
  SiteRec site;
  site.setPosition(45, 75, 100);
  PassReuse reuse;
  const Seen seen = walkAndCompare(reuse, *sat, site, {sat->satKep.epochDay + 0.25, 180}, "coarse apogee");
  EXPECT_GT(seen.apogee, 0);
  EXPECT_LT(seen.apogee, seen.cycles);
  EXPECT_GT(reuse.reuses(), seen.cycles - 3);
}

// The Sun as the main satellite: no shadow of its own, a day-long pass, coarse steps below.
TEST(PassReuse, SunMatchesFullSearches) {
  auto sun = std::make_shared<SatelliteObject>(QStringLiteral("Sun"));
  loadSunKeps(sun->satKep);
  kepPreCalc(*sun);
  sun->setTrackHours(QString(24, QLatin1Char('1')));
  SiteRec site;
  site.setPosition(45, 75, 100);
  PassReuse reuse(300);
  for (const double hour : {3.0, 15.0}) {
    const Seen seen = walkAndCompare(reuse, *sun, site, {kEpochDay + hour / 24, 600}, "Sun");
    EXPECT_GT(seen.cycles, 500);
  }
  EXPECT_LE(reuse.fullSearches(), 8);
}

// The dead spot: each cycle reports a crossing of the site's meridian on the rotor's dead side in
// its first pass exactly when a full search of it does, with the flag set by an earlier cycle too.
TEST(PassReuse, DeadSpotCrossingMatchesFullSearches) {
  const SatellitePtr sat = iss();
  int crossed = 0;
  for (const int side : {1, 2}) {
    SCOPED_TRACE("dead side " + std::to_string(side));
    SiteRec site;
    site.setPosition(45, 75, 100);
    site.deadSpotState = side;
    const auto [aos, los] = nextPass(*sat, site, sat->satKep.epochDay + 0.2);
    for (const bool already : {false, true}) {
      PassReuse reuse;
      const Seen seen =
          walkAndCompare(reuse, *sat, site, {aos - 300 * kSecondDays, (los - aos) * 86400 + 300, 0.9}, "dead spot",
                         [&](PassSearchContext& ctx) { ctx.deadSpotAlreadyCrossed = already; });
      crossed += seen.deadSpotCrossed;
      EXPECT_GT(reuse.reuses(), seen.cycles * 9 / 10);
    }
  }
  EXPECT_GT(crossed, 0) << "no cycle saw a crossing: the case proves nothing";
}

// A geostationary satellite almost overhead a site by the equator: its elevation turns within a
// second of a kept step several times a day (a rising step is only higher than the one before: the
// turn may lie before it), it sways across the site's meridian and back, and the full search walks
// every second of it (no bound holds so close to the zenith).
TEST(PassReuse, OverheadGeostationaryMatchesFullSearches) {
  const SatellitePtr geo = geostationary("GEO OVERHEAD", -75);
  int crossed = 0;
  for (const int side : {1, 2}) {
    SCOPED_TRACE("dead side " + std::to_string(side));
    SiteRec site;
    site.setPosition(-0.025, 75, 100);
    site.deadSpotState = side;
    // A short reuse span: kept searches at many fractions of a second, each turn falling anywhere
    // between their steps.
    PassReuse reuse(15);
    const Seen seen = walkAndCompare(reuse, *geo, site, {kEpochDay + 0.3, 150, 1.3}, "overhead");
    crossed += seen.deadSpotCrossed;
    EXPECT_LE(reuse.fullSearches(), 12);
  }
  EXPECT_GT(crossed, 0) << "no cycle saw a crossing: the case proves nothing";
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
  walkAndCompare(reuse, *sat, site, {start, 60}, "before the change");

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
    walkAndCompare(reuse, *c.sat, site, {c.from, 0}, c.what);
    EXPECT_EQ(reuse.fullSearches(), before + 1) << c.what << ": the first cycle after it searches in full";
    walkAndCompare(reuse, *c.sat, site, {c.from + kSecondDays, 60}, c.what);
  }
  EXPECT_GT(reuse.reuses(), 300);
}

}  // namespace
}  // namespace zm::orbit
