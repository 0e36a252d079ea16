#include "orbit/propagation/PassReuse.h"

#include "orbit/model/ProgramTime.h"

#include <algorithm>
#include <cmath>

namespace zm::orbit {

namespace {

constexpr double kSecondDays = 1.0 / 86400.0;
// A cycle later than this after the previous one is a jump of time (the time slider), not a tick.
constexpr double kLongestTick = 60.0 * kSecondDays;
constexpr size_t kProfileEntries = 1200;

}  // namespace

PassReuse::PassReuse(double spanSeconds) : span_(std::max(spanSeconds, 1.0) * kSecondDays) {}

void PassReuse::clear() { kept_.reset(); }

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
  const bool tick = t0 >= lastT0_ && t0 - lastT0_ <= kLongestTick;
  lastT0_ = t0;
  if (kept_ && tick && kept_->key == key && t0 < kept_->validUntil) {
    PassSearchContext presentOnly = ctx;
    presentOnly.presentOnly = true;
    PassSearchResult r = searchPass(sat, lookAhead, utc, site, presentOnly);
    if (fromKept(sat, lookAhead, utc, site, ctx, r)) {
      ++reuses_;
      return r;
    }
  }
  return fullSearch(sat, lookAhead, utc, site, ctx, key);
}

std::vector<PassReuse::Run> PassReuse::runsOf(const std::vector<PassTrace::Step>& steps, double overHorizon) {
  std::vector<Run> runs;
  for (const PassTrace::Step& s : steps) {
    const bool above = s.elDeg >= 0, below = s.elDeg < overHorizon;
    if (!runs.empty() && runs.back().above == above && runs.back().rising == s.rising &&
        runs.back().belowOverHorizon == below) {
      runs.back().last = s.t;
      runs.back().elLast = s.elDeg;
    } else {
      runs.push_back({s.t, s.t, s.elDeg, s.elDeg, above, s.rising, below});
    }
  }
  return runs;
}

PassSearchResult PassReuse::fullSearch(const SatelliteObject& sat, double lookAhead, double utc, const SiteRec& site,
                                       const PassSearchContext& ctx, const Key& key) {
  ++fullSearches_;
  PassSearchResult r = searchPass(sat, lookAhead, utc, site, ctx);
  // The same search over the longer window, keeping its way for the cycles to come.
  Kept kept;
  kept.key = key;
  kept.t0 = ctx.t0;
  kept.validUntil = ctx.t0 + span_;
  kept.windowEnd = ctx.t0 + lookAhead + span_;
  kept.eclipsedAtStart = r.eclipsed;
  PassSearchContext traced = ctx;
  traced.chaseView = false;
  traced.trace = &kept.trace;
  traced.deadSpotAlreadyCrossed = false;
  searchPass(sat, lookAhead + span_, utc, site, traced);
  kept.runs = runsOf(kept.trace.steps, site.overHorizonDegrees);
  kept.trace.steps = {};
  kept_ = std::move(kept);
  return r;
}

bool PassReuse::fromKept(const SatelliteObject& sat, double lookAhead, double utc, const SiteRec& site,
                         const PassSearchContext& ctx, PassSearchResult& r) const {
  const Kept& kept = *kept_;
  const PassTrace& trace = kept.trace;
  if (!r.computedPresent || !r.reachedStep3) return false;
  const double t0 = ctx.t0;
  const double tEnd = t0 + lookAhead;
  if (tEnd > kept.windowEnd) return false;
  // The first change of the shadow is all the search looks for: once it happened, the next one is
  // not known.
  const bool isSun = sat.name() == QLatin1String("Sun");
  const bool shadowWatched = !isSun && ctx.sun.has_value();
  if (shadowWatched && (r.eclipsed != kept.eclipsedAtStart || (trace.shadowChange != 0 && t0 >= trace.shadowChange)))
    return false;

  // The first three steps are this cycle's own (the present search walked them); its walk goes on
  // over the kept steps after them. Events are kept as seconds from this cycle's start.
  if (r.losTime != 0) return false;  // the pass ended within them: the next one is not kept
  const double firstKept = t0 + 2.5 * kSecondDays;
  const auto secondsOf = [&](double t) { return (t - t0) * 86400.0; };
  double aosSecs = r.secondsToAOS, maxESecs = r.secondsToMAXE, maxEl = r.maxElevation;
  bool inPass = aosSecs != kNoPassSeconds, hasMaxE = r.maxETime != 0, passEnded = false, reachedEnd = false;
  double losSecs = 0, end = tEnd;
  // A run begun before this cycle's fourth step counts from there.
  const auto from = [&](double t) { return std::max(t, firstKept); };
  const auto& runs = kept.runs;
  auto it = std::upper_bound(runs.begin(), runs.end(), firstKept, [](double t, const Run& run) { return t < run.last; });
  for (; it != runs.end(); ++it) {
    const Run& run = *it;
    if (run.first >= tEnd) {
      reachedEnd = true;
      break;
    }
    const bool cut = run.last >= tEnd;  // the window ends within the run
    if (run.above) {
      if (!inPass) aosSecs = secondsOf(from(run.first));
      if (run.rising) {
        if (!cut) {
          maxESecs = truncatedSeconds(secondsOf(run.last));
          hasMaxE = true;
          maxEl = std::max(maxEl, run.elLast);
        } else {
          // This cycle's walk rises up to its last step before the end.
          const double lastSecond = std::ceil(secondsOf(tEnd)) - 1;
          const double last = t0 + lastSecond * kSecondDays;
          const double D = std::floor(1.5 * t0 + 0.5 * lookAhead);
          const OrbitStepper stepper(sat);
          const SiteFrame frame(*site.geometry());
          const double el =
              frame.elevation(stepper.step(last), siderealLookAngle(last, D, newcombSiderealFraction(D))) / kRadsPerDegree;
          maxESecs = truncatedSeconds(lastSecond);
          hasMaxE = true;
          maxEl = std::max(maxEl, el);
        }
      } else if (run.first > firstKept) {
        // Falling: the highest step is the first (one begun earlier is below the present's steps).
        maxEl = std::max(maxEl, run.elFirst);
      }
      inPass = true;
    } else if (inPass && !passEnded) {
      losSecs = truncatedSeconds(secondsOf(from(run.first)));
      passEnded = true;
    }
    if (passEnded && run.belowOverHorizon) {
      end = from(run.first);
      break;
    }
    if (cut) {
      reachedEnd = true;
      break;
    }
  }
  if (end == tEnd && !reachedEnd) {
    // The kept walk ran out before this window's end: fine when it ran to its own window's end,
    // not when it stopped after a pass this cycle's walk would not stop at.
    if (trace.stopped) return false;
  }

  r.secondsToAOS = aosSecs;
  r.aosTime = inPass ? aosSecs + utc : 0.0;
  r.maxElevation = maxEl;
  r.secondsToMAXE = hasMaxE ? maxESecs : 0.0;
  r.maxETime = hasMaxE ? maxESecs + utc : 0.0;
  r.losTime = passEnded ? losSecs + utc : 0.0;
  const double length = losSecs - aosSecs;
  r.passLength = passEnded && length > 0 ? static_cast<unsigned>(length) : 0;
  if (r.secondsToECL == 0 && shadowWatched && trace.shadowChange > firstKept && trace.shadowChange <= end)
    r.secondsToECL = truncatedSeconds(secondsOf(trace.shadowChange));
  const auto apogee = std::upper_bound(trace.apogeeSteps.begin(), trace.apogeeSteps.end(), end);
  if (apogee != trace.apogeeSteps.begin() && *(apogee - 1) > firstKept)
    r.apogeeTime = truncatedSeconds(secondsOf(*(apogee - 1))) + utc;

  // Profile entries from this cycle's first one (eleven seconds on) to the end of its walk.
  r.passElevs.clear();
  const auto& profile = trace.profile;
  auto p = std::lower_bound(profile.begin(), profile.end(), t0 + 5.0 * kSecondDays,
                            [](const PassTrace::ProfileEntry& e, double t) { return e.t < t; });
  for (; p != profile.end() && p->t < end && r.passElevs.size() < kProfileEntries; ++p) r.passElevs.push_back(p->value);

  // A rising pass ahead shows the path loss of the present range.
  if (r.elevationRads < 0 && hasMaxE) {
    if (const ChannelPtr channel = searchChannel(sat)) {
      r.pathLoss = calcPathLoss(static_cast<double>(channel->downlink), r.satRange);
      r.pathLossComputed = true;
    }
  }
  // The dead spot: a crossing in this cycle's first pass, from its rise (or now) to the walk's end.
  if (ctx.isMainSatellite && !ctx.deadSpotAlreadyCrossed && inPass && !r.deadSpotCrossed) {
    const auto& crossings = trace.deadSpotCrossings;
    const auto c = std::lower_bound(crossings.begin(), crossings.end(),
                                    std::max(t0 + aosSecs * kSecondDays, firstKept));
    r.deadSpotCrossed = c != crossings.end() && *c <= end && *c < tEnd;
  }
  r.satActivePass = activePass(sat, ctx, r, utc, site.siteMinElevDegs);
  return true;
}

}  // namespace zm::orbit
