// The reused pass search against a fresh search of every cycle, driven as the program drives it: the
// main satellite's cycles 0.1 to 3 seconds apart, the time slider's jumps, new elements, a moved
// site, other settings, and the Sun recomputed every 5 seconds. Every result field must be equal.

#include "orbit/propagation/PassReuse.h"
#include "tests/orbit/PassTestSupport.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace zm::orbit {
namespace {

using namespace passtest;

std::string hex(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

int hourOf(double programSeconds) { return static_cast<int>(std::fmod(std::floor(programSeconds / 3600), 24)); }

struct Cycle {
  double t0;
  bool withSun = false;
  SunState sun;
  int deadSpotState = 0;
  double lookAhead = kMainLookAhead;
  bool main = true;
};

// Runs the cycles through one PassReuse, each compared with a fresh search; returns the cycles that
// differed.
int compareCycles(PassReuse& reuse, const SatelliteObject& sat, SiteRec& site, const std::vector<Cycle>& cycles,
                  const std::string& what) {
  int differing = 0;
  for (size_t n = 0; n < cycles.size(); ++n) {
    const Cycle& c = cycles[n];
    site.deadSpotState = c.deadSpotState;
    PassSearchContext ctx;
    ctx.t0 = c.t0;
    ctx.isMainSatellite = c.main;
    if (c.withSun) ctx.sun = c.sun;
    ctx.hourOfDayLocal = hourOf;
    const double utc = programSecondsOf(c.t0);
    const PassSearchResult reused = reuse.search(sat, c.lookAhead, utc, site, ctx);
    const PassSearchResult fresh = searchPass(sat, c.lookAhead, utc, site, ctx);
    SCOPED_TRACE(what + ", cycle at " + hex(c.t0));
    const int failures = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    expectSamePass(reused, fresh);
    differing += ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != failures;
  }
  return differing;
}

Cycle at(double t0, bool withSun) {
  Cycle c;
  c.t0 = t0;
  c.withSun = withSun;
  if (withSun) c.sun = programSunAt(t0);
  return c;
}

// Each case is two or more cycles of one satellite, the last of which a reused search once got
// wrong: a shadow change the Sun's newer position moved earlier, the model's snap to apogee that
// the guided walk jumped over (a geostationary satellite and a Molniya) or landed just after, and a
// polar pass whose crossing of the site's meridian only some step grids see.
TEST(PassReuseCases, KnownDifferencesAreGone) {
  const SatellitePtr essa5 = catalogueSatellite("0 ESSA 5");
  const SatellitePtr ops6582 = catalogueSatellite("0 OPS 6582 (TRANSIT 5E-5)");
  ASSERT_TRUE(essa5 && ops6582);
  const SatellitePtr geo = makeSatellite({"GEO", 1.0027, 0.0002, 0.05, 80, 10, 5});
  const SatellitePtr farSide = makeSatellite({"GEO FAR SIDE", 1.0027, 0.0002, 0.05, 80, 10, 105});
  const SatellitePtr molniya = makeSatellite({"MOLNIYA", 2.006, 0.72, 63.4, 40, 270, 0});
  molniya->satKep.epochMeanAnomaly = 20 * kRadsPerDegree;
  kepPreCalc(*molniya);

  std::vector<Cycle> molniyaCycles;
  for (int n = 0; n <= 10; ++n) molniyaCycles.push_back(at(15755.6 + n * 30 * kSecondDays, false));
  molniyaCycles.push_back(at(15755.6035604637, false));

  // Almost at the site's nadir, where the snap moves the elevation more than 20 seconds of motion:
  // the step after a snapped one turns the other way, against the kept walk's course there.
  std::vector<Cycle> nadirCycles = {at(0x1.ec6f27c607ac5p+13, true), at(0x1.ec6f27d6a9b8fp+13, true)};
  nadirCycles[1].sun = nadirCycles[0].sun;
  for (Cycle& c : nadirCycles) c.deadSpotState = 2;

  std::vector<Cycle> polarCycles;
  for (const double lookAhead : {3.0, kMainLookAhead}) {
    for (const double t0 : {0x1.ec9379cb99ce5p+13, 0x1.ec9379ce0a675p+13}) {
      Cycle c = at(t0, true);
      c.deadSpotState = 2;
      c.lookAhead = lookAhead;
      polarCycles.push_back(c);
    }
  }

  struct Case {
    const char* what;
    const SatelliteObject* sat;
    double lat, longWest, heightM;
    std::vector<Cycle> cycles;
    bool guided = true;  // false: the guide cannot prove the cycle, which is searched in full
  };
  const Case cases[] = {
      {"Sun moved", essa5.get(), 45, 75, 100, {at(0x1.ec87555696af7p+13, true), at(0x1.ec8756c2ad70dp+13, true)}},
      {"geostationary apogee", geo.get(), 45, 75, 100,
       {at(0x1.ec5f21d92cc71p+13, false), at(0x1.ec5f21d92cc71p+13 + 1.2 * kSecondDays, false)}},
      {"Molniya apogee", molniya.get(), 55, -37, 150, molniyaCycles},
      {"geostationary at the nadir", farSide.get(), 0, 75, 0, nadirCycles, false},
      {"polar dead spot", ops6582.get(), 65, -25, 50, polarCycles},
  };
  for (const Case& c : cases) {
    SiteRec site;
    site.setPosition(c.lat, c.longWest, c.heightM);
    PassReuse reuse;
    EXPECT_EQ(compareCycles(reuse, *c.sat, site, c.cycles, c.what), 0) << c.what;
    if (c.guided) {
      EXPECT_GT(reuse.reuses(), 0) << c.what << ": no cycle was guided, the case proves nothing";
    }
  }
}


// Cycles drawn at random with a fixed seed, of the written orbits or of a slice of the catalogue.
// ZM_PASS_REUSE_CYCLES sets how many (the long run under the "long" label draws millions) and
// ZM_PASS_REUSE_SEED another seed; at the end the counts are printed.
void compareRandomCycles(bool catalogue) {
  // A fresh search of a high orbit costs ten times one of a low one.
  long wanted = catalogue ? 40000 : 8000;
  if (const char* v = std::getenv("ZM_PASS_REUSE_CYCLES")) wanted = std::atol(v);
  unsigned long long seed = catalogue ? 20260218 : 20260219;
  if (const char* v = std::getenv("ZM_PASS_REUSE_SEED")) seed = std::strtoull(v, nullptr, 10);
  std::mt19937_64 random(seed);
  const auto uniform = [&](double low, double high) {
    return low + (high - low) * static_cast<double>(random() >> 11) * 0x1p-53;
  };
  const auto chance = [&](double p) { return uniform(0, 1) < p; };

  std::vector<SatellitePtr> sats = {
      makeSatellite({"GEO IN VIEW", 1.0027, 0.0002, 0.05, 80, 10, -75}),
      makeSatellite({"GEO OVERHEAD", 1.00273, 0.0002, 0.02, 20, 40, -75.0}),
      makeSatellite({"GEO FAR SIDE", 1.0027, 0.0002, 0.05, 80, 10, 105}),
      makeSatellite({"GEO INCLINED", 1.0027, 0.0004, 5.0, 300, 200, -60}),
      makeSatellite({"MOLNIYA", 2.006, 0.72, 63.4, 40, 270, -30}),
      makeSatellite({"TUNDRA", 1.0027, 0.27, 63.4, 100, 270, -40}),
      makeSatellite({"GPS", 2.0056, 0.012, 55.0, 30, 40, 20}),
      makeSatellite({"POLAR", 13.6, 0.004, 90.0, 190, 270, 0}),
      makeSatellite({"SUN-SYNCHRONOUS", 14.6, 0.001, 98.6, 100, 90, 10}),
      makeSatellite({"RETROGRADE", 13.3, 0.002, 143.0, 60, 120, 50}),
      makeSatellite({"DECAYING", 15.9, 0.0003, 51.6, 10, 30, 0, 0.0005}),
  };
  if (catalogue) sats = catalogueSample(23);

  struct Site {
    double lat, longWest, heightM;
  };
  // 65 N, 78 S, the highest summit, under the geostationary satellites at 75 W, mid-latitudes.
  const Site sites[] = {{65, -25, 50}, {-77.85, -166.67, 20}, {27.988, -86.925, 8848}, {0, 75, 0},
                        {45, 75, 100}, {55, -37, 150},       {-33.9, -151.2, 40}};
  const double lookAheads[] = {kMainLookAhead, kMainLookAhead, 1.0, 3.0};

  long cycles = 0, differing = 0, reuses = 0;
  int sequence = 0;
  while (cycles < wanted) {
    const size_t pick = static_cast<size_t>(uniform(0, static_cast<double>(sats.size())));
    SatellitePtr sat = sats[std::min(pick, sats.size() - 1)];
    const Site* where = &sites[static_cast<size_t>(uniform(0, std::size(sites)))];
    SiteRec site;
    site.setPosition(where->lat, where->longWest, where->heightM);
    site.overHorizonDegrees = chance(0.3) ? -5.0 : (chance(0.1) ? 3.0 : 0.0);
    if (chance(0.2)) site.setMinimumElevation(10);
    double lookAhead = lookAheads[static_cast<size_t>(uniform(0, std::size(lookAheads)))];
    int deadSpotState = static_cast<int>(uniform(0, 3));
    const bool main = chance(0.85);
    const bool withSun = chance(0.85);
    double t = sat->satKep.epochDay + uniform(-0.5, 3.0);
    double sunTime = -1e9;
    SunState sun;
    bool deadSpotCrossed = false;
    PassReuse reuse(chance(0.5) ? 900.0 : uniform(10, 900));
    const long length = static_cast<long>(uniform(100, 1500));
    std::string what = sat->name().toStdString() + " at (" + std::to_string(where->lat) + ", " +
                       std::to_string(where->longWest) + ", " + std::to_string(where->heightM) + ")";
    double previous = 0, kept = 0;
    for (long n = 0; n < length && cycles < wanted; ++n, ++cycles) {
      // The program's cadence with its jitter, now and then the time slider or a changed setting.
      if (chance(0.002)) t += uniform(-3, 6) / 24;
      else t += uniform(0.1, 3.0) * kSecondDays;
      if (chance(0.001)) {
        auto moved = std::make_shared<SatelliteObject>(sat->name());
        moved->satKep = sat->satKep;
        moved->satKep.epochMeanAnomaly += uniform(-0.01, 0.01);
        moved->setTrackHours(QString(24, QLatin1Char('1')));
        kepPreCalc(*moved);
        sat = moved;
        what += ", new elements";
      }
      if (chance(0.001)) {
        where = &sites[static_cast<size_t>(uniform(0, std::size(sites)))];
        site.setPosition(where->lat, where->longWest, where->heightM);
        what += ", site moved";
      }
      if (chance(0.001)) lookAhead = lookAheads[static_cast<size_t>(uniform(0, std::size(lookAheads)))];
      if (chance(0.001)) deadSpotState = static_cast<int>(uniform(0, 3));
      // The Sun is recomputed every 5 s at the latest cycle's time.
      if (withSun && (t - sunTime >= 5 * kSecondDays || t < sunTime)) {
        sunTime = t;
        sun = programSunAt(t);
      }
      site.deadSpotState = deadSpotState;
      PassSearchContext ctx;
      ctx.t0 = t;
      ctx.isMainSatellite = main;
      ctx.chaseView = main && chance(0.05);
      if (withSun) ctx.sun = sun;
      ctx.deadSpotAlreadyCrossed = deadSpotCrossed;
      ctx.hourOfDayLocal = hourOf;
      const double utc = programSecondsOf(t);
      const long reusedBefore = reuse.reuses(), fullBefore = reuse.fullSearches();
      const PassSearchResult reused = reuse.search(*sat, lookAhead, utc, site, ctx);
      if (reuse.fullSearches() != fullBefore) kept = t;
      const PassSearchResult fresh = searchPass(*sat, lookAhead, utc, site, ctx);
      reuses += reuse.reuses() - reusedBefore;
      // The tracking tick clears the flag between passes.
      deadSpotCrossed = (deadSpotCrossed || fresh.deadSpotCrossed) && !chance(0.01);
      SCOPED_TRACE(what + ", look-ahead " + std::to_string(lookAhead) + ", dead side " + std::to_string(deadSpotState) +
                   ", over horizon " + std::to_string(site.overHorizonDegrees) + (main ? ", main" : "") +
                   (withSun ? ", Sun at " + hex(sunTime) : "") + ", kept search at " + hex(kept) + ", cycles at " +
                   hex(previous) + " and " + hex(t));
      const int parts = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
      expectSamePass(reused, fresh);
      previous = t;
      if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != parts) {
        ++differing;
        break;  // the rest of this sequence follows from the difference
      }
    }
    ++sequence;
  }
  std::printf("pass reuse: %ld cycles in %d sequences, %ld reused, %ld differing\n", cycles, sequence, reuses,
              differing);
  EXPECT_EQ(differing, 0);
  // Most cycles are reused, or the comparison proves little.
  EXPECT_GT(reuses, cycles / 2);
}

TEST(PassReuseDifferential, RandomCyclesOfWrittenOrbitsMatchFreshSearches) { compareRandomCycles(false); }

TEST(PassReuseDifferential, RandomCyclesOfTheCatalogueMatchFreshSearches) { compareRandomCycles(true); }

}  // namespace
}  // namespace zm::orbit
