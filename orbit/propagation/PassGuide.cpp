#include "orbit/propagation/PassGuide.h"

#include "orbit/propagation/GridTime.h"

#include <algorithm>
#include <cmath>

namespace zm::orbit {

namespace {

constexpr double kSecondDays = 1.0 / 86400.0;
// Far above the rounding of the computed elevation (a few 1e-14 degrees).
constexpr double kCourseMargin = 1e-9;
// The profile entries of two walks twelve steps apart each lie at most six steps apart.
constexpr double kProfileReach = PassGuide::kProfileReachSeconds * kSecondDays;
// The most a step of the walk may turn the ground track's longitude where the guide lets it jump:
// far below the 90 degrees past which a walk no longer takes a change of side for a crossing.
constexpr double kLongestSweep = kPi / 4;

}  // namespace

unsigned stepsWithin(double t, double step, double limit, bool strict) {
  const auto inside = [&](unsigned n) {
    const double at = advanceTime(t, step, n);
    return strict ? at < limit : at <= limit;
  };
  if (!inside(0)) return 0;
  const double estimate = std::floor((limit - t) / step);
  unsigned n = estimate > 4e9 ? 4000000000u : static_cast<unsigned>(std::max(estimate, 0.0));
  while (n > 0 && !inside(n)) --n;
  while (inside(n + 1)) ++n;
  return n;
}

PassGuide::PassGuide(const PassTrace& trace, const OrbitRates& rates, double siteRadiusKm, double overHorizonDegrees,
                     double maxLatitudeRads)
    : profile_(trace.profile),
      crossings_(trace.meridianCrossings),
      shadowBefore_(trace.shadowChange != 0 ? trace.shadowBefore : 0),
      deadSpotUnwatchedAfter_(trace.deadSpotUnwatchedAfter),
      stopped_(trace.stopped),
      rates_(rates) {
  rounded_.reserve(profile_.size());
  for (const PassTrace::ProfileEntry& e : profile_)
    rounded_.push_back({static_cast<int>(roundedProfileValue(e.elDeg)), std::fabs(e.elDeg - std::floor(e.elDeg) - 0.5)});
  double previousEl = 0;
  for (const PassTrace::Step& s : trace.steps) {
    const bool above = s.elDeg >= 0, below = s.elDeg < overHorizonDegrees;
    // A change within the rounding of the elevation says nothing of its course: such a step (and
    // the first, whose change is not kept) stands alone.
    const bool doubtful = &s == &trace.steps.front() || !(std::fabs(s.elDeg - previousEl) > kCourseMargin);
    previousEl = s.elDeg;
    Run* last = runs_.empty() ? nullptr : &runs_.back();
    if (doubtful) {
      runs_.push_back({s.t, s.t, 0, above, s.rising, below, true});
    } else if (last && !last->doubtful && last->above == above && last->rising == s.rising &&
               last->belowOverHorizon == below) {
      last->sure = last->last;
      last->last = s.t;
    } else {
      runs_.push_back({s.t, s.t, 0, above, s.rising, below, false});
    }
  }
  // The line of sight turns at most as fast as the satellite moves over the Earth divided by the
  // shortest range.
  const double closest = rates.perigee - siteRadiusKm;
  if (rates.usable && closest > 0 && std::isfinite(rates.earthFixedSpeed))
    degreesPerSecond_ = rates.earthFixedSpeed / closest / kRadsPerDegree * 1.000001;
  // The ground track moves over the globe at most as fast as the satellite over the Earth, seen from
  // the Earth's centre at its nearest.
  if (rates.usable && rates.perigee > 0 && std::isfinite(rates.earthFixedSpeed))
    groundRate_ = rates.earthFixedSpeed / rates.perigee * 1.000001;
  maxLatitude_ = maxLatitudeRads;
}

unsigned PassGuide::skip(const At& at) {
  if (broken || runs_.empty()) return 0;
  if (at.t > runs_.back().last) {
    // Past a kept walk that stopped after its pass: what comes next was not kept.
    if (stopped_) broken = true;
    return 0;
  }
  const auto run = std::lower_bound(runs_.begin(), runs_.end(), at.t, [](const Run& r, double t) { return r.last < t; });
  if (run->first > at.t) return 0;  // between two runs: the event lies here
  // Its course was decided across the run's start, or the turn may lie before the run's last step.
  if (at.previous < run->first || at.t > run->sure) return 0;
  if (at.above != run->above || at.rising != run->rising || at.belowOverHorizon != run->belowOverHorizon) {
    broken = true;
    return 0;
  }
  // The step after the skipped ones lies within the run and the window.
  unsigned landing = std::min(stepsWithin(at.t, at.step, run->sure, false), stepsWithin(at.t, at.step, at.end, true));
  if (landing < 2) return 0;
  unsigned skipped = landing - 1;
  if (at.watchShadow && shadowBefore_ != 0) skipped = std::min(skipped, stepsWithin(at.t, at.step, shadowBefore_, true));
  if (at.watchDeadSpot) {
    // Steps that may be skipped when the one after must not pass `limit`.
    const auto beforeLanding = [&](double limit) {
      const unsigned n = stepsWithin(at.t, at.step, limit, false);
      return n > 0 ? n - 1 : 0u;
    };
    // Near the pole the longitude turns by 1 / cos(latitude) of the track's own motion: up to the
    // latitude where a step may turn it by kLongestSweep, every walk sees the same crossings (and
    // the kept one's record them); nearer the pole none is jumped over.
    if (!(groundRate_ > 0)) return 0;
    const double sweepAtEquator = groundRate_ * at.step * 86400.0;
    const double poleLimit = sweepAtEquator < kLongestSweep ? std::acos(sweepAtEquator / kLongestSweep) : 0.0;
    if (maxLatitude_ + 1e-9 >= poleLimit) {
      const double seconds = std::min((poleLimit - std::fabs(at.latRads)) / groundRate_, 1e7);
      if (!(seconds > 0)) return 0;
      if ((advanceTime(at.t, at.step, skipped + 1) - at.t) * 86400.0 > seconds)
        skipped = std::min(skipped, beforeLanding(at.t + seconds * kSecondDays));
    }
    // The walk compares the step after a jump with the one before: no crossing may lie between them.
    const auto c = std::lower_bound(crossings_.begin(), crossings_.end(), at.t,
                                    [](const PassTrace::Crossing& x, double t) { return x.at <= t; });
    if (c != crossings_.end()) {
      if (c->before <= at.t) return 0;
      skipped = std::min(skipped, beforeLanding(c->before));
    }
    if (deadSpotUnwatchedAfter_ != 0) {
      if (deadSpotUnwatchedAfter_ <= at.t) return 0;
      skipped = std::min(skipped, beforeLanding(deadSpotUnwatchedAfter_));
    }
  }
  return skipped;
}

std::optional<int> PassGuide::profileValue(double t) {
  if (degreesPerSecond_ <= 0 || profile_.empty()) return std::nullopt;
  while (profileCursor_ < profile_.size() && profile_[profileCursor_].t < t) ++profileCursor_;
  const auto next = profile_.begin() + static_cast<std::ptrdiff_t>(profileCursor_);
  const PassTrace::ProfileEntry* nearest = nullptr;
  if (next != profile_.end()) nearest = &*next;
  if (next != profile_.begin() && (!nearest || t - (next - 1)->t < nearest->t - t)) nearest = &*(next - 1);
  const double apart = std::fabs(nearest->t - t);
  if (apart > kProfileReach) return std::nullopt;
  const double reach = degreesPerSecond_ * apart * 86400.0 + 1e-9;
  // Most entries lie well inside their rounding: no edge (k + 0.5) within reach, one value.
  const Rounded& kept = rounded_[static_cast<size_t>(nearest - profile_.data())];
  if (reach < kept.margin - 1e-9) return kept.value;
  const double low = roundedProfileValue(nearest->elDeg - reach), high = roundedProfileValue(nearest->elDeg + reach);
  if (low != high) return std::nullopt;
  return static_cast<int>(low);
}

}  // namespace zm::orbit
