// The main satellite's pass search as the satellite cycle runs it, ten cycles a second, with the
// search reused between cycles: the cost per cycle for the ISS over a pass and the hours around it, a
// geostationary satellite in view of the site and one that never rises, beside a full search of
// each cycle; the counters show how many cycles searched in full.

#include "orbit/catalogue/ElementSets.h"
#include "orbit/propagation/PassReuse.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace zm;
using namespace zm::orbit;

constexpr double kLookAhead = 1.6666666666666667;
constexpr double kEpochDay = 15755.5;  // 2022 February 22, 12h UT
constexpr double kCycleDays = 0.1 / 86400.0;

SatellitePtr iss() {
  auto sat = std::make_shared<SatelliteObject>(QStringLiteral("ISS (ZARYA)"));
  decodeTLE("1 25544U 98067A   22053.88147859  .00006978  00000-0  13056-3 0  9990",
            "2 25544  51.6423 173.3622 0005271 256.9349 200.9542 15.49827003327254", sat->satKep);
  KepObject& k = sat->satKep;
  k.inclination *= kRadsPerDegree;
  k.epochRAAN *= kRadsPerDegree;
  k.epochArgPerigee *= kRadsPerDegree;
  k.epochMeanAnomaly *= kRadsPerDegree;
  kepPreCalc(*sat);
  sat->setTrackHours(QString(24, QLatin1Char('1')));
  return sat;
}

// Over the given East longitude, 0.05 degrees inclined.
SatellitePtr geostationary(double eastLongitudeDegs) {
  auto sat = std::make_shared<SatelliteObject>(QStringLiteral("GEO"));
  KepObject& k = sat->satKep;
  k.epochDay = kEpochDay;
  k.epochMeanMotion = 1.0027;
  k.eccentricity = 0.0002;
  k.inclination = 0.05 * kRadsPerDegree;
  k.epochRAAN = 80 * kRadsPerDegree;
  k.epochArgPerigee = 10 * kRadsPerDegree;
  const double gmst = 360.0 * (0.27518504 + 1.0027379093 * kEpochDay);
  k.epochMeanAnomaly = std::fmod(eastLongitudeDegs + gmst - 90 + 7200.0, 360.0) * kRadsPerDegree;
  kepPreCalc(*sat);
  sat->setTrackHours(QString(24, QLatin1Char('1')));
  return sat;
}

enum class Case { iss, geoInView, geoNeverRises };

SatellitePtr satelliteOf(Case c) {
  switch (c) {
    case Case::iss: return iss();
    case Case::geoInView: return geostationary(-75);
    case Case::geoNeverRises: return geostationary(105);
  }
  return nullptr;
}

void runCycles(benchmark::State& state, bool reused) {
  const Case which = static_cast<Case>(state.range(0));
  const SatellitePtr sat = satelliteOf(which);
  state.SetLabel(which == Case::iss ? "ISS" : which == Case::geoInView ? "GEO in view" : "GEO never rises");
  SiteRec site;
  site.setPosition(45, 75, 100);
  SunState sun;
  sun.orbitRadius = 1.4709e8;
  sun.position = {sun.orbitRadius * 0.82, sun.orbitRadius * 0.52, sun.orbitRadius * 0.23};
  sun.eccentricity = 0.0167;
  PassReuse reuse;
  const double start = (which == Case::iss ? sat->satKep.epochDay : kEpochDay) + 0.2;
  long cycle = 0, evaluations = 0;
  for (auto _ : state) {
    PassSearchContext ctx;
    ctx.t0 = start + static_cast<double>(cycle++) * kCycleDays;
    ctx.isMainSatellite = true;
    ctx.sun = sun;
    ctx.hourOfDayLocal = [](double) { return 12; };
    const double utc = (ctx.t0 + 27393.0) * 86400.0;
    const PassSearchResult r =
        reused ? reuse.search(*sat, kLookAhead, utc, site, ctx) : searchPass(*sat, kLookAhead, utc, site, ctx);
    benchmark::DoNotOptimize(r.maxElevation);
    evaluations += r.evaluations;
  }
  state.counters["computed_per_cycle"] = static_cast<double>(evaluations) / static_cast<double>(state.iterations());
  if (reused) {
    state.counters["full_searches"] = static_cast<double>(reuse.fullSearches());
    state.counters["reused"] = static_cast<double>(reuse.reuses());
  }
}

void BM_ReusedCycle(benchmark::State& state) { runCycles(state, true); }
void BM_FullSearchCycle(benchmark::State& state) { runCycles(state, false); }

// Two simulated hours of cycles each.
BENCHMARK(BM_ReusedCycle)->DenseRange(0, 2)->Iterations(72000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullSearchCycle)->DenseRange(0, 2)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
