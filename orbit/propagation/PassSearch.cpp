#include "orbit/propagation/PassSearch.h"

#include "orbit/model/ProgramTime.h"
#include "orbit/propagation/GridTime.h"
#include "orbit/propagation/PassBounds.h"
#include "orbit/propagation/PassGuide.h"
#include "platform/log.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zm::orbit {

namespace {

constexpr double kSecond = 1.1574074074074073e-05;
constexpr double kMinute = 0.0006944444444444445;
constexpr double kTenMinutes = 0.006944444444444444;
constexpr double kDegreesPerRad = 1.0 / kRadsPerDegree;

// Seconds of a step as the results keep them: the integer part, 0 to 2^32 - 1.
double truncated(double seconds) {
  if (!(seconds > 0)) return 0;
  if (seconds >= 4294967295.0) return 4294967295.0;
  return static_cast<double>(static_cast<uint32_t>(seconds));
}

double wrap180(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

// East longitude in degrees of a West longitude in 0..360.
double eastLongitude(double westDegs) { return westDegs > 180 ? 360 - westDegs : -westDegs; }

int localHour(double programSeconds) {
  const qint64 unixSeconds = static_cast<qint64>(std::floor(unixFromProgramSeconds(programSeconds)));
  return QDateTime::fromSecsSinceEpoch(unixSeconds).toLocalTime().time().hour();
}

}  // namespace

double roundedProfileValue(double elDeg) {
  const double r = std::round(elDeg);  // halves away from zero
  return r < 0 ? 0 : r;
}

double calcPathLoss(double downlinkMHz, double rangeKm) {
  const double loss = 32.45 + 20 * std::log10(downlinkMHz) + 20 * std::log10(rangeKm);
  if (std::isnan(loss)) logf("calcPathLoss:mHz:%f km:%f", downlinkMHz, rangeKm);
  return loss;
}

namespace {

// Whole revolutions as an int; NaN and values past the int range (a file can hold them) are clamped
// before the conversion, which is undefined for them.
int orbitNumber(double referenceOrbit, double revolutions) {
  const double n = std::trunc(referenceOrbit) + std::trunc(revolutions);
  if (std::isnan(n)) return 0;
  return static_cast<int>(std::clamp(n, static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

// The ground track went over the site's meridian between two steps (West longitudes in degrees).
// Differences are wrapped, so a site near the antimeridian sees its crossings; a sign change through
// the opposite meridian, where the wrapped difference jumps by 360, is no crossing.
bool crossedMeridian(double prevLonW, double lonW, double siteEast) {
  const double before = wrap180(eastLongitude(prevLonW) - siteEast);
  const double now = wrap180(eastLongitude(lonW) - siteEast);
  const bool small = std::fabs(wrap180(eastLongitude(lonW) - eastLongitude(prevLonW))) < 90;
  return small && std::fabs(now - before) < 180 && ((before < 0 && now >= 0) || (now <= 0 && before > 0));
}

double meanAnomalyDegrees(double meanAnomaly) {
  double meanDeg = std::fmod(meanAnomaly * kDegreesPerRad, 360.0);
  if (meanDeg < 0) meanDeg += 360.0;
  return meanDeg;
}

bool nearApogee(double meanDeg) { return meanDeg > 179.9 && meanDeg < 180.1; }

// Seconds before the mean anomaly M (radians, 0..2pi) reaches the arc-seconds around apogee where
// the model puts the satellite at apogee exactly (a small step in its position, not smooth motion):
// no jump may cross them; 0 inside them.
double apogeeSnapSpan(double M, double eccentricity, double maxMeanMotion) {
  const double half = 2 * (1 + eccentricity) * kKeplerTolerance + 1e-8;
  if (!(std::fabs(M - kPi) > half)) return 0;
  const double ahead = std::fmod(kPi - half - M + 2 * kTwoPi, kTwoPi);
  return ahead / (kTwoPi * maxMeanMotion / 86400.0 * 1.000001) * 0.999;
}

// Seconds since the mean anomaly M (radians, 0..2pi) left the same arc-seconds around apogee, at the
// least; 0 inside them.
double apogeeSnapBehind(double M, double eccentricity, double maxMeanMotion) {
  const double half = 2 * (1 + eccentricity) * kKeplerTolerance + 1e-8;
  if (!(std::fabs(M - kPi) > half)) return 0;
  const double behind = std::fmod(M - kPi - half + 2 * kTwoPi, kTwoPi);
  return behind / (kTwoPi * maxMeanMotion / 86400.0 * 1.000001) * 0.999;
}

// The largest mean motion (revolutions per day) between t0 and tEnd; 0 when it is not positive
// throughout or not finite.
double maxMeanMotionBetween(const KepObject& kep, double t0, double tEnd) {
  const double n0 = kep.epochMeanMotion + 2 * kep.orbitalDecay * (t0 - kep.epochDay);
  const double n1 = kep.epochMeanMotion + 2 * kep.orbitalDecay * (tEnd - kep.epochDay);
  if (!(std::min(n0, n1) > 0) || !std::isfinite(std::max(n0, n1))) return 0;
  return std::max(n0, n1);
}

// The first of t and the n steps after it (day numbers, `step` apart; 0 is t itself) whose mean
// anomaly may lie in the arc-seconds around apogee where the model puts the satellite at apogee
// exactly; -1 when none. The revolutions must grow over the steps (a positive mean motion).
long firstSnapStep(const KepObject& kep, double t, double step, unsigned n) {
  // The window is |E - pi| < the Kepler tolerance, within (1 + e) times that of the mean anomaly;
  // twice that covers the rounding of either computation.
  const double halfRevs = (2 * (1 + kep.eccentricity) * kKeplerTolerance + 1e-8) / kTwoPi;
  const auto revolutions = [&](double tk) {
    const double dt = tk - kep.epochDay;
    return kep.referenceOrbit + dt * (kep.epochMeanMotion + kep.orbitalDecay * dt);
  };
  const GridFrom grid(t, step);
  const double r0 = revolutions(t), rn = revolutions(grid.at(n));
  if (!std::isfinite(r0) || !std::isfinite(rn)) return 0;
  for (double centre = std::floor(r0 - 0.5 - halfRevs) + 0.5; centre <= rn + halfRevs; centre += 1.0) {
    unsigned lo = 0, hi = n + 1;  // the first step at or past the window's start
    while (lo < hi) {
      const unsigned mid = lo + (hi - lo) / 2;
      if (revolutions(grid.at(mid)) >= centre - halfRevs) hi = mid;
      else lo = mid + 1;
    }
    if (lo <= n && revolutions(grid.at(lo)) <= centre + halfRevs) return lo;
  }
  return -1;
}

// Longest span handed to stepsWithin, seconds: far beyond any window.
constexpr double kLongestProven = 1e7;

// The ground track swept this far (degrees of longitude) or more within one step: whether a walk sees
// a crossing of the site's meridian there depends on where its steps fall.
constexpr double kGridDependentSweep = 45.0;

// The last of the n steps after t (day numbers, `step` apart) at which the mean anomaly is in the
// apogee window; 0 when none. The revolutions grow with time, so only the steps where they pass
// a half turn need looking at.
unsigned lastApogeeStep(const KepObject& kep, const OrbitStepper& stepper, double t, double step, unsigned n) {
  const auto at = [&](unsigned k) { return advanceTime(t, step, k); };
  const auto revolutions = [&](double tk) {
    const double dt = tk - kep.epochDay;
    return kep.referenceOrbit + dt * (kep.epochMeanMotion + kep.orbitalDecay * dt);
  };
  const auto isApogee = [&](unsigned k) { return nearApogee(meanAnomalyDegrees(stepper.meanAnomaly(at(k)))); };
  const double first = at(1), last = at(n);
  const auto growing = [&](double tk) { return kep.epochMeanMotion + 2 * kep.orbitalDecay * (tk - kep.epochDay) > 0; };
  if (!growing(first) || !growing(last) || !std::isfinite(revolutions(first)) || !std::isfinite(revolutions(last))) {
    for (unsigned k = n; k >= 1; --k)
      if (isApogee(k)) return k;
    return 0;
  }
  // The window is 0.2 degrees wide; the margin covers the rounding of the two computations.
  constexpr double kHalfWindow = 0.1 / 360.0 + 1e-7;
  const double r1 = revolutions(first), rn = revolutions(last);
  unsigned found = 0;
  for (double centre = std::floor(r1 - 0.5 - kHalfWindow) + 0.5; centre <= rn + kHalfWindow; centre += 1.0) {
    unsigned lo = 1, hi = n + 1;  // the first step at or past the window's start
    while (lo < hi) {
      const unsigned mid = lo + (hi - lo) / 2;
      if (revolutions(at(mid)) >= centre - kHalfWindow) hi = mid;
      else lo = mid + 1;
    }
    for (unsigned k = lo; k <= n && revolutions(at(k)) <= centre + kHalfWindow; ++k)
      if (isApogee(k)) found = k;
  }
  return found;
}

// The channel the search takes the downlink from: the selected one, without the satellite's reset of
// an index out of range (the search only reads the satellite); nullptr when there is none.
ChannelPtr searchChannel(const SatelliteObject& sat) {
  const ChannelListPtr list = sat.modes();
  const int index = sat.selectedModeIndex;
  if (index >= 0 && static_cast<size_t>(index) < list->size()) return (*list)[static_cast<size_t>(index)];
  return list->empty() ? nullptr : list->front();
}

// satActivePass of a search's results: the rise hour is tracked and the culmination is high enough.
bool activePass(const SatelliteObject& sat, const PassSearchContext& ctx, const PassSearchResult& r, double utc,
                double siteMinElevDegs) {
  // The main satellite's aos belongs to the tracking tick; the others' is set by this search.
  const bool aosNow = (ctx.isMainSatellite || !r.computedPresent) ? static_cast<bool>(sat.aos) : r.elevationDegs >= 0;
  const double hourTime = aosNow ? utc : (r.aosTime == 0 ? utc : r.aosTime);
  const int hour = ctx.hourOfDayLocal ? ctx.hourOfDayLocal(hourTime) : localHour(hourTime);
  return sat.activeHour(hour) && r.maxElevation >= siteMinElevDegs;
}

// Longest jump tried, in steps, and the shortest worth three evaluations to restart from.
constexpr unsigned kMaxSkip = 7200;
constexpr unsigned kMinSkip = 4;

}  // namespace

PassSearchResult searchPass(const SatelliteObject& sat, double lookAhead, double utc, const SiteRec& site,
                            const PassSearchContext& ctx) {
  PassSearchResult r;
  const KepObject& kep = sat.satKep;
  const double t0 = ctx.t0;
  const double tEnd = t0 + lookAhead;
  const bool isSun = sat.name() == QLatin1String("Sun");
  const ChannelPtr channel = searchChannel(sat);
  const double downlink = channel ? static_cast<double>(channel->downlink) : 0.0;

  const auto geometry = site.geometry();
  const double overHorizon = site.overHorizonDegrees;
  const int deadSpotState = site.deadSpotState;
  bool deadSpotCrossed = ctx.deadSpotAlreadyCrossed;

  if (tEnd > t0) {
    r.computedPresent = true;
    const bool leo = kep.epochMeanMotion > 10.0;
    const double coarse = leo ? kMinute : kTenMinutes;
    const double D = std::floor(1.5 * t0 + 0.5 * lookAhead);
    const double g = newcombSiderealFraction(D);
    const OrbitStepper stepper(sat);
    const SiteFrame frame(*geometry);
    // The walk below is the one-second walk of the search; where the bounds show that the next steps
    // cannot change any result, it jumps over them to the very time the walk would have reached.
    // A guided search jumps by its guide alone.
    const OrbitRates rates =
        ctx.guide ? OrbitRates{} : orbitRates(kep, sat.satRAANPrecession, sat.perigeePrecession, t0, tEnd);
    const double guidedMeanMotion = ctx.guide ? maxMeanMotionBetween(kep, t0, tEnd) : 0;
    // For a guided walk: no shadow can fall on the satellite within the look-ahead.
    const bool shadowOutOfWindow = ctx.guide && ctx.sun &&
                                   shadowOutOfReach(ctx.guide->rates(), kep, sat.satRAANPrecession, t0, tEnd, *ctx.sun);
    const double siteEast = -geometry->siteLongDegs;
    const double overHorizonRads = overHorizon * kRadsPerDegree;

    double t = t0;
    unsigned i = 1;
    double step = kSecond;
    double aosSecs = kNoPassSeconds;
    double maxEl = kNoPassElevation;
    bool inPass = false, passEnded = false;
    int passCount = 0;
    double prevEl = 0, prevAlt = 0, prevLon = 0;
    double prevT = t0;      // the last evaluated step
    double prevGridT = t0;  // the step before the present one, evaluated or jumped over
    bool storedEclipsed = false;
    double elevationAtStart = 0, rangeAtStart = 0;
    // The last three evaluated steps, when they were consecutive one-second steps.
    LocalSample recent[3];
    double recentTime[3] = {0, 0, 0};
    unsigned recentIndex[3] = {0, 0, 0};
    bool recentBySecond[3] = {false, false, false};
    double arrivedBy = 0;  // the step that led to the present one
    bool forcedCourse = false, forcedRising = false;
    unsigned nextJumpTry = 0, jumpBackOff = 1;
    r.passElevs.reserve(64);

    while (t < tEnd) {
      ++r.evaluations;
      const double theta = siderealLookAngle(t, D, g);
      if (i == 1 && ctx.chaseView) {
        const double tBefore = t - kTenMinutes;
        const KeplerSolution k = solveKepler(kep, tBefore);
        const SatState old = getSatPosition(kep, sat.satRAANPrecession, sat.perigeePrecession, k.semiMajorAxis, t,
                                            k.trueAnomaly);
        subSatellitePoint(old.position, theta, r.oldSubSatPtLatitudeRads, r.oldSubSatPtLongitudeRads);
        r.oldSubPointComputed = true;
      }
      const OrbitStepper::Result s = stepper.step(t);
      const SiteFrame::Topocentric topo = frame.topocentric(s, theta);
      // Azimuth, range and range rate are kept for the present position only.
      LookAngles look;
      if (i == 1) look = frame.look(s, theta);
      else look.elevationRads = topo.elevation;
      const double elDeg = look.elevationRads * kDegreesPerRad;
      const double altitude = s.radius - kEarthRadiusKm;
      const double seconds = (t - t0) * 86400.0;
      const bool needSubPoint = i == 1 || ctx.isMainSatellite;
      double latRads = 0, lonRads = 0;
      if (needSubPoint) subSatellitePoint(s.position, theta, latRads, lonRads);
      const double latDeg = latRads * kDegreesPerRad, lonDeg = lonRads * kDegreesPerRad;
      bool rising = false, ascending = false;
      bool shadowAsStored = true;

      if (i == 1) {
        r.satVelocity = -look.rangeRate;
        r.satRange = look.range;
        r.satOrbitRadius = s.radius;
        r.trueAnomaly = s.trueAnomaly();
        r.meanAnomaly = s.meanAnomaly;
        r.satAltitude = altitude;
        r.subSatPtLatitudeRads = latRads;
        r.subSatPtLatitudeDegs = latDeg;
        r.subSatPtLongitudeRads = lonRads;
        r.subSatPtLongitudeDegs = lonDeg;
        r.elevationRads = look.elevationRads;
        r.elevationDegs = elDeg;
        r.azimuthDegs = look.azimuthRads * kDegreesPerRad;
        r.position = s.position;
        r.velocity = s.velocity;
        r.currentOrbit = orbitNumber(kep.referenceOrbit, kep.epochMeanMotion * (t - kep.epochDay));
        r.eclipsed = ctx.sun ? eclipsed(s.position, s.radius, *ctx.sun) : false;
        storedEclipsed = r.eclipsed;
        if (elDeg > 0 && channel) {
          r.pathLoss = calcPathLoss(downlink, look.range);
          r.pathLossComputed = true;
        }
        elevationAtStart = look.elevationRads;
        rangeAtStart = look.range;
      } else {
        // After a jump the step before was not computed; the bounds proved which way it went.
        rising = forcedCourse ? forcedRising : elDeg > prevEl;
        ascending = altitude > prevAlt;
        if (!isSun && r.secondsToECL == 0) {
          const bool shadow = ctx.sun ? eclipsed(s.position, s.radius, *ctx.sun) : false;
          if (shadow != storedEclipsed) {
            r.secondsToECL = truncated(seconds);
            if (ctx.trace && r.secondsToECL != 0) {
              ctx.trace->shadowChange = t;
              ctx.trace->shadowBefore = prevT;
            }
          }
          shadowAsStored = shadow == storedEclipsed;
        }
        if (i == 3) {
          r.reachedStep3 = true;
          r.elevationRising = rising;
          r.altitudeAscending = ascending;
        }
      }
      forcedCourse = false;
      if (ctx.trace && i >= 2) ctx.trace->steps.push_back({t, elDeg, rising});

      if (elDeg >= 0) {
        if (i % 12 == 0) {
          const int value = static_cast<int>(roundedProfileValue(elDeg));
          if (r.passElevs.size() <= 1199) r.passElevs.push_back(value);
          if (ctx.trace) ctx.trace->profile.push_back({t, elDeg});
        }
        if (aosSecs == kNoPassSeconds) {
          aosSecs = seconds;
          r.aosTime = aosSecs + utc;
        }
        if (rising) {
          r.secondsToMAXE = truncated(seconds);
          r.maxETime = r.secondsToMAXE + utc;
          if (elevationAtStart < 0 && channel) {
            r.pathLoss = calcPathLoss(downlink, rangeAtStart);
            r.pathLossComputed = true;
          }
        }
        if (!inPass) ++passCount;
        if (elDeg > maxEl) maxEl = elDeg;
        inPass = true;
        step = kSecond;
      } else {
        if (inPass && !passEnded) {
          r.losTime = truncated(seconds) + utc;
          const double length = truncated(seconds) - aosSecs;
          r.passLength = length > 0 ? static_cast<unsigned>(length) : 0;
          passEnded = true;
        }
        step = (i < 3 || rising) ? kSecond : coarse;
      }

      const double meanDeg = meanAnomalyDegrees(s.meanAnomaly);
      if (nearApogee(meanDeg)) r.apogeeTime = truncated(seconds) + utc;

      const bool deadSpotWatched = ctx.isMainSatellite && (deadSpotState == 1 || deadSpotState == 2) &&
                                   !deadSpotCrossed && passCount <= 1;
      if (ctx.isMainSatellite && (inPass || elDeg > overHorizon) && i >= 2 && passCount == 1 && !deadSpotCrossed &&
          crossedMeridian(prevLon, lonDeg, siteEast) &&
          ((deadSpotState == 1 && geometry->siteLatDegs > latDeg) ||
           (deadSpotState == 2 && geometry->siteLatDegs <= latDeg))) {
        // A traced walk watches on: a later start may have missed the first crossing.
        if (!ctx.trace) {
          deadSpotCrossed = true;
          r.deadSpotCrossed = true;
        }
      }
      if (ctx.trace && ctx.isMainSatellite && i >= 2) {
        // Every crossing of the meridian, for a later walk that watches where this one did not.
        // Near the pole a step may sweep so far that one walk sees a crossing another's steps miss:
        // such a step counts as one too. Over a jump the bounds kept the track off the meridian.
        const bool sweptFar =
            arrivedBy != 0 && std::fabs(wrap180(eastLongitude(lonDeg) - eastLongitude(prevLon))) >= kGridDependentSweep;
        if (sweptFar || crossedMeridian(prevLon, lonDeg, siteEast)) ctx.trace->meridianCrossings.push_back({prevT, t});
        if ((deadSpotState == 1 || deadSpotState == 2) && passCount > 1 && ctx.trace->deadSpotUnwatchedAfter == 0)
          ctx.trace->deadSpotUnwatchedAfter = t;
      }

      if (passEnded && elDeg < overHorizon) {
        if (ctx.trace) ctx.trace->stopped = true;
        break;
      }
      prevEl = elDeg;
      prevAlt = altitude;
      prevLon = lonDeg;
      prevT = t;

      // Keep the last three steps when they follow one another a second apart.
      const bool follows = recentIndex[2] + 1 == i && i > 1;
      if (!follows) recentIndex[0] = recentIndex[1] = 0;
      recent[0] = recent[1];
      recent[1] = recent[2];
      recent[2] = localSample(topo.s, topo.e, topo.z);
      recentTime[0] = recentTime[1];
      recentTime[1] = recentTime[2];
      recentTime[2] = t;
      recentIndex[0] = recentIndex[1];
      recentIndex[1] = recentIndex[2];
      recentIndex[2] = i;
      recentBySecond[0] = recentBySecond[1];
      recentBySecond[1] = recentBySecond[2];
      recentBySecond[2] = arrivedBy == kSecond;

      // A jump: every step up to and including the one after the skipped ones stays on its side of the
      // horizon (and of overHorizonDegrees once the pass ended), keeps rising or falling, keeps its
      // shadow state while that is still watched and keeps off the site's meridian while the dead
      // spot is; below the horizon only rising runs go second by second, so only those are jumped.
      const bool above = elDeg >= 0;
      const bool triple = recentIndex[0] != 0 && recentIndex[0] + 2 == i && recentBySecond[1] && recentBySecond[2] &&
                          step == kSecond && i >= 3;
      unsigned skip = 0;
      if (ctx.guide) {
        if (i >= 3) {
          PassGuide::At at;
          at.t = t;
          at.previous = prevGridT;
          at.step = step;
          at.end = tEnd;
          at.above = above;
          at.rising = rising;
          at.belowOverHorizon = elDeg < overHorizon;
          at.watchShadow = !isSun && r.secondsToECL == 0 && ctx.sun;
          at.watchDeadSpot = deadSpotWatched;
          at.latRads = latRads;
          skip = ctx.guide->skip(at);
          if (ctx.guide->broken) break;
          // Near apogee the model puts the satellite at apogee exactly, a step in its motion that the
          // kept walk's runs need not show: no step of this walk in it, nor the step after it (whose
          // course is taken against it), is jumped over or landed on.
          if (skip != 0) {
            const long snap = guidedMeanMotion > 0 ? firstSnapStep(kep, t, step, skip + 1) : 0;
            if (snap >= 0) skip = std::min(skip, snap >= 2 ? static_cast<unsigned>(snap - 2) : 0u);
          }
          // The shadow is judged with this cycle's Sun, which moved since the kept search: its bounds
          // prove where the state cannot change; past them, minute steps and longer are each looked
          // at (a short shadow may fall on one of them), one-second steps are walked.
          if (at.watchShadow && skip != 0 && !shadowOutOfWindow) {
            const double proven = shadowAsStored ? shadowSpan(ctx.guide->rates(), s.position, s.radius, *ctx.sun) : 0;
            if (step == kSecond) {
              if ((advanceTime(t, step, skip) - t) * 86400.0 > proven)
                skip = std::min(skip, stepsWithin(t, step, t + std::min(proven, kLongestProven) / 86400.0, false));
            } else {
              for (unsigned k = 1; k <= skip; ++k) {
                const double tk = advanceTime(t, step, k);
                if ((tk - t) * 86400.0 <= proven) continue;
                const OrbitStepper::Result sk = stepper.step(tk);
                if (eclipsed(sk.position, sk.radius, *ctx.sun) != storedEclipsed) skip = k - 1;
              }
            }
          }
        }
      } else if (rates.usable && triple && (above || rising) && i >= nextJumpTry) {
        const double spacing1 = (recentTime[1] - recentTime[0]) * 86400.0;
        const double spacing2 = (recentTime[2] - recentTime[1]) * 86400.0;
        const int direction = rising ? 1 : -1;
        const bool watchShadow = !isSun && r.secondsToECL == 0 && ctx.sun;
        // The longest span every watched condition allows, then one check of the jump it gives.
        double span = 0;
        if (spacing1 == spacing2 && (!watchShadow || shadowAsStored)) {
          span = std::min(sideSpan(rates, look.elevationRads, recent[2].range, 0.0),
                          courseSpan(rates, recent[0], recent[1], recent[2], spacing2, direction));
          if (passEnded) span = std::min(span, sideSpan(rates, look.elevationRads, recent[2].range, overHorizonRads));
          if (watchShadow && span > 0) span = std::min(span, shadowSpan(rates, s.position, s.radius, *ctx.sun));
          if (deadSpotWatched && span > 0)
            span = std::min(span, meridianSpan(rates, latRads, eastLongitude(lonDeg), siteEast));
          span = std::min(span, apogeeSnapSpan(meanDeg * kRadsPerDegree, kep.eccentricity, rates.maxMeanMotion));
        }
        const double steps = std::min(span / (spacing2 * (1 + 1e-6)), (tEnd - t) * 86400.0 / spacing2) - 2;
        unsigned m = steps >= kMinSkip ? static_cast<unsigned>(std::min(steps, static_cast<double>(kMaxSkip))) : 0;
        // Each span passed its own test, and every test only gets harder with a longer span: a jump
        // whose steps all lie within the span holds.
        const auto holds = [&](unsigned jump) {
          const double last = advanceTime(t, kSecond, jump + 1);
          return last < tEnd && (last - t) * 86400.0 <= span;
        };
        while (m >= kMinSkip && !holds(m)) m /= 2;
        if (m >= kMinSkip) {
          skip = m;
          jumpBackOff = 1;
        } else {
          // Where no jump is possible now, none is likely at the next step either.
          nextJumpTry = i + jumpBackOff;
          jumpBackOff = std::min(2 * jumpBackOff, 16u);
        }
      }
      if (skip != 0 && ctx.guide) {
        // The skipped steps of a guided walk: profile entries are read from the kept search where
        // it proves them and computed elsewhere; the apogee window is looked for where the mean
        // anomaly passes it.
        if (above) {
          const GridFrom grid(t, step);
          // A kept entry within reach of the snap to apogee proves nothing of its neighbours.
          const double M = meanDeg * kRadsPerDegree;
          const double keptFrom = PassGuide::kProfileReachSeconds + 0.5 - apogeeSnapBehind(M, kep.eccentricity, guidedMeanMotion);
          const double keptUntil = apogeeSnapSpan(M, kep.eccentricity, guidedMeanMotion) - PassGuide::kProfileReachSeconds - 0.5;
          for (unsigned k = 12 - i % 12; k <= skip && r.passElevs.size() <= 1199; k += 12) {
            const double tp = grid.at(k);
            const double fromHere = (tp - t) * 86400.0;
            const bool keptServes = fromHere >= keptFrom && fromHere <= keptUntil;
            if (const std::optional<int> kept = keptServes ? ctx.guide->profileValue(tp) : std::nullopt) {
              r.passElevs.push_back(*kept);
            } else {
              const double el = frame.elevation(stepper.step(tp), siderealLookAngle(tp, D, g)) * kDegreesPerRad;
              r.passElevs.push_back(static_cast<int>(roundedProfileValue(el)));
              if (el > maxEl) maxEl = el;
            }
          }
        }
        if (const unsigned k = lastApogeeStep(kep, stepper, t, step, skip))
          r.apogeeTime = truncated((advanceTime(t, step, k) - t0) * 86400.0) + utc;
        t = advanceTime(t, step, skip);
        i += skip;
        forcedCourse = true;
        forcedRising = rising;
        ++r.jumps;
      } else if (skip != 0) {
        // The skipped steps: profile entries are computed where they fall; the apogee window is
        // looked for step by step only when the mean anomaly can reach it.
        const double span = (advanceTime(t, kSecond, skip) - t) * 86400.0;
        const double sweep = rates.maxMeanMotion * 360.0 * span / 86400.0 * 1.000001 + 1e-6;
        const double fromWindow = std::fmod(179.9 - meanDeg + 360.0, 360.0);
        const bool apogeeReachable = fromWindow <= sweep || nearApogee(meanDeg);
        double tk = t;
        unsigned ik = i;
        // A trace keeps the entries past the profile's limit.
        const auto profileOpen = [&] { return r.passElevs.size() <= 1199 || ctx.trace; };
        const auto addProfile = [&](double at, double el) {
          const int value = static_cast<int>(roundedProfileValue(el));
          if (r.passElevs.size() <= 1199) r.passElevs.push_back(value);
          if (ctx.trace) ctx.trace->profile.push_back({at, el});
          if (el > maxEl) maxEl = el;
        };
        const unsigned firstProfileStep = (above && profileOpen()) ? ((i / 12) + 1) * 12 : 0;
        if (apogeeReachable) {
          for (unsigned k = 1; k <= skip; ++k) {
            tk += kSecond;
            ++ik;
            if (nearApogee(meanAnomalyDegrees(stepper.meanAnomaly(tk)))) {
              r.apogeeTime = truncated((tk - t0) * 86400.0) + utc;
            }
            if (above && ik % 12 == 0 && profileOpen())
              addProfile(tk, frame.elevation(stepper.step(tk), siderealLookAngle(tk, D, g)) * kDegreesPerRad);
          }
        } else if (firstProfileStep != 0) {
          for (unsigned k = firstProfileStep; k <= i + skip && profileOpen(); k += 12) {
            const double tp = advanceTime(t, kSecond, k - i);
            addProfile(tp, frame.elevation(stepper.step(tp), siderealLookAngle(tp, D, g)) * kDegreesPerRad);
          }
        }
        t = advanceTime(t, kSecond, skip);
        i += skip;
        forcedCourse = true;
        forcedRising = rising;
        ++r.jumps;
      }
      arrivedBy = skip != 0 ? 0 : step;
      prevGridT = t;
      t += step;
      ++i;
    }
    r.steps = static_cast<int>(i);
    r.secondsToAOS = aosSecs;
    r.maxElevation = maxEl;
  }

  r.isMainSatellite = ctx.isMainSatellite;
  r.satActivePass = activePass(sat, ctx, r, utc, site.siteMinElevDegs);
  return r;
}

bool storePassSearch(SatelliteObject& sat, const PassSearchResult& r, SiteRec& site, double lookAhead,
                     double elapsedMs) {
  const QString name = sat.name();
  if (r.computedPresent) {
    TimedLockGuard lock(&sat.satObjectLock, QStringLiteral("satelliteCalculations 1"), name);
    if (!lock) return false;
    sat.pathLoss = 0;
    sat.trueAnomaly = 0;
    if (r.oldSubPointComputed) {
      sat.oldSubSatPtLatitudeRads = r.oldSubSatPtLatitudeRads;
      sat.oldSubSatPtLongitudeRads = r.oldSubSatPtLongitudeRads;
    }
    sat.satVelocity = r.satVelocity;
    sat.satRange = r.satRange;
    sat.satOrbitRadius = r.satOrbitRadius;
    sat.trueAnomaly = r.trueAnomaly;
    sat.meanAnomaly = r.meanAnomaly;
    sat.satAltitude = r.satAltitude;
    sat.subSatPtLatitudeRads = r.subSatPtLatitudeRads;
    sat.subSatPtLatitudeDegs = r.subSatPtLatitudeDegs;
    sat.subSatPtLongitudeRads = r.subSatPtLongitudeRads;
    sat.subSatPtLongitudeDegs = r.subSatPtLongitudeDegs;
    sat.elevationRads = r.elevationRads;
    sat.elevationDegs = r.elevationDegs;
    sat.azimuthDegs = r.azimuthDegs;
    sat.satX = r.position.x;
    sat.satY = r.position.y;
    sat.satZ = r.position.z;
    sat.satVX = r.velocity.x;
    sat.satVY = r.velocity.y;
    sat.satVZ = r.velocity.z;
    sat.currentOrbit = r.currentOrbit;
    sat.eclipsed = r.eclipsed;
    if (r.pathLossComputed) sat.pathLoss = r.pathLoss;
    if (r.squint) {
      sat.squintAngleRads = r.squint->squintRads;
      sat.setBoreSiteEndPosition(r.squint->boreSiteEndPosition);
    }
    if (!r.isMainSatellite) sat.aos = r.elevationDegs >= 0;
  } else {
    TimedLockGuard lock(&sat.satObjectLock, QStringLiteral("satelliteCalculations 1"), name);
    if (!lock) return false;
    sat.pathLoss = 0;
    sat.trueAnomaly = 0;
  }
  if (r.reachedStep3) {
    TimedLockGuard lock(&sat.satObjectLock, QStringLiteral("satelliteCalculations 2"), name);
    if (!lock) return false;
    sat.elevationRising = r.elevationRising;
    sat.altitudeAscending = r.altitudeAscending;
  }
  if (r.deadSpotCrossed) site.deadSpotCrossed = true;
  {
    TimedLockGuard lock(&sat.satObjectLock, QStringLiteral("satelliteCalculations 3"), name);
    if (!lock) return false;
    sat.satActivePass = r.satActivePass;
    sat.maxElevation = r.maxElevation;
    sat.secondsToMAXE = r.secondsToMAXE;
    sat.maxETime = r.maxETime;
    sat.secondsToAOS = r.secondsToAOS;
    sat.aosTime = r.aosTime;
    sat.losTime = r.losTime;
    sat.passLength = r.passLength;
    sat.secondsToECL = r.secondsToECL;
    sat.apogeeTime = r.apogeeTime;
    if (r.pathLossComputed) sat.pathLoss = r.pathLoss;
    sat.setPassElevs(r.passElevs);
    if (r.secondsToAOS == kNoPassSeconds) {
      logLine(QStringLiteral("satelliteCalculations: %1 timeToLookAhead:[%2] decimal days, elapsed:[%3] ")
                  .arg(name, -12)
                  .arg(lookAhead, 0, 'f', 4)
                  .arg(elapsedMs, 0, 'f', 4));
    }
  }
  return true;
}

}  // namespace zm::orbit
