/*
 * Serves repeated pass searches by walking one longer window in full, keeping its trace as a
 * guide, and letting the cycles that follow jump over steps the guide has settled. A call goes to
 * the guided search only when time moved on by a short tick, the key is equal and the kept search
 * is still valid; a refusal there falls back to a full search, which replaces what was kept. Times
 * are day numbers, and the object carries the last start time and the kept guide from call to
 * call.
 */
#include "orbit/propagation/PassReuse.h"

#include "orbit/model/ProgramTime.h"

#include <algorithm>
#include <cmath>

namespace zm::orbit {

namespace {

constexpr double kSecondDays = 1.0 / 86400.0;
// A cycle later than this after the previous one is a jump of time (the time slider), not a tick.
constexpr double kLongestTick = 60.0 * kSecondDays;

}  // namespace

// Held in days, with a floor of one second, so a kept search is valid for some time past its own
// start.
PassReuse::PassReuse(double spanSeconds) : span_(std::max(spanSeconds, 1.0) * kSecondDays) {}

void PassReuse::clear() { kept_.reset(); }

// Only the Sun's presence goes into the key, not its position, since a guided search tests the
// shadow with its own cycle's Sun.
PassReuse::Key PassReuse::keyOf(const SatelliteObject& sat, double lookAhead, const SiteRec& site,
                                const PassSearchContext& ctx) {
  const KepObject& k = sat.satKep;
  const auto g = site.geometry();
  return Key{sat.name(),
             k.epochDay,
             k.epochMeanMotion,
             k.eccentricity,
             k.inclination,
             k.epochRAAN,
             k.epochArgPerigee,
             k.epochMeanAnomaly,
             k.orbitalDecay,
             k.referenceOrbit,
             sat.satRAANPrecession,
             sat.perigeePrecession,
             g->siteLatRads,
             g->siteLongRads,
             g->siteAltitude_kM,
             site.siteMinElevDegs,
             site.overHorizonDegrees,
             site.deadSpotState,
             lookAhead,
             ctx.isMainSatellite,
             ctx.sun.has_value()};
}

PassSearchResult PassReuse::search(const SatelliteObject& sat, double lookAhead, double utc, const SiteRec& site,
                                   const PassSearchContext& ctx) {
  if (!(lookAhead > 0)) {
    kept_.reset();
    return searchPass(sat, lookAhead, utc, site, ctx);
  }
  const Key key = keyOf(sat, lookAhead, site, ctx);
  const double t0 = ctx.t0;
  // Time running backwards fails this too.
  const bool tick = t0 >= lastT0_ && t0 - lastT0_ <= kLongestTick;
  // Updated before the reuse test, so a tick is measured from the preceding cycle, not from the
  // kept search: one-second ticks can use up the whole span.
  lastT0_ = t0;
  if (kept_ && tick && kept_->key == key && t0 < kept_->validUntil) {
    if (std::optional<PassSearchResult> r = guided(sat, lookAhead, utc, site, ctx)) {
      ++reuses_;
      return *r;
    }
  }
  return fullSearch(sat, lookAhead, utc, site, ctx, key);
}

PassSearchResult PassReuse::fullSearch(const SatelliteObject& sat, double lookAhead, double utc, const SiteRec& site,
                                       const PassSearchContext& ctx, const Key& key) {
  ++fullSearches_;
  PassSearchResult r = searchPass(sat, lookAhead, utc, site, ctx);
  // The same search over the longer window, keeping its way for the cycles to come.
  PassTrace trace;
  PassSearchContext traced = ctx;
  // The key leaves out this flag and deadSpotAlreadyCrossed, so the trace is walked with both off;
  // a guided search still gets its caller's values.
  traced.chaseView = false;
  traced.trace = &trace;
  traced.deadSpotAlreadyCrossed = false;
  const double windowEnd = ctx.t0 + lookAhead + span_;
  searchPass(sat, lookAhead + span_, utc, site, traced);
  const OrbitRates rates =
      orbitRates(sat.satKep, sat.satRAANPrecession, sat.perigeePrecession, ctx.t0, windowEnd);
  // The site's distance from the Earth's centre, high: the Earth is at most 6378.2 km in radius.
  const double siteRadius = 6378.2 + std::max(site.geometry()->siteAltitude_kM, 0.0);
  Kept kept;
  kept.key = key;
  // With a span of 600 s, a start 599 s later still ends its look-ahead 1 s inside windowEnd.
  kept.validUntil = ctx.t0 + span_;
  kept.windowEnd = windowEnd;
  kept.eclipsedAtStart = r.eclipsed;
  kept.shadowChange = trace.shadowChange;
  // sin(latitude) = sin(argument of latitude) sin(inclination).
  const double maxLatitude = std::asin(std::min(1.0, std::fabs(std::sin(sat.satKep.inclination))));
  kept.guide = PassGuide(trace, rates, siteRadius, site.overHorizonDegrees, maxLatitude);
  kept_ = std::move(kept);
  return r;
}

std::optional<PassSearchResult> PassReuse::guided(const SatelliteObject& sat, double lookAhead, double utc,
                                                  const SiteRec& site, const PassSearchContext& ctx) {
  Kept& kept = *kept_;
  if (ctx.t0 + lookAhead > kept.windowEnd) return std::nullopt;
  // The kept walk knows only the first change of the shadow from its start's state.
  const bool shadowWatched = sat.name() != QLatin1String("Sun") && ctx.sun.has_value();
  if (shadowWatched && kept.shadowChange != 0 && kept.shadowChange <= ctx.t0) return std::nullopt;
  PassSearchContext guidedContext = ctx;
  // The profile cursor only moves forward, so without this reset a second search would begin at
  // the place where the first ended.
  kept.guide.start();
  guidedContext.guide = &kept.guide;
  PassSearchResult r = searchPass(sat, lookAhead, utc, site, guidedContext);
  if (kept.guide.broken || (shadowWatched && r.eclipsed != kept.eclipsedAtStart)) return std::nullopt;
  return r;
}

}  // namespace zm::orbit
