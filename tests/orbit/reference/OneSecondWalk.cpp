// The pass search as the plain one-second walk: every step computed, no jumps. The search of the
// program must give exactly its results; this copy is kept only to check that.

#include "tests/orbit/reference/OneSecondWalk.h"

#include "orbit/model/ProgramTime.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zm::orbit {

namespace {

constexpr double kSecond = 1.1574074074074073e-05;
constexpr double kMinute = 0.0006944444444444445;
constexpr double kTenMinutes = 0.006944444444444444;
constexpr double kDegreesPerRad = 1.0 / kRadsPerDegree;

// Seconds of a step as the results keep them: the integer part, 0 to 2^32 - 1.
double truncated(double seconds) {
  // Written as a negated test so that NaN gives 0 too. The cap on the next line keeps the cast to
  // uint32_t within the range where it is defined.
  if (!(seconds > 0)) return 0;
  if (seconds >= 4294967295.0) return 4294967295.0;
  return static_cast<double>(static_cast<uint32_t>(seconds));
}

double wrap180(double degrees) {
  // The result lies above -180 and up to 180: 190 gives -170, and -180 gives 180.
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

double referenceProfileValue(double elDeg) {
  const double r = std::round(elDeg);  // halves away from zero
  return r < 0 ? 0 : r;
}

}  // namespace

// Walks from ctx.t0 over lookAhead days. The first step fills the values of the present position;
// later ones look for a pass, the next change between sunlight and shadow, the apogee and the dead
// spot crossing. With no time to search, the position and pass fields keep their defaults.
PassSearchResult searchPassOneSecondWalk(const SatelliteObject& sat, double lookAhead, double utc, const SiteRec& site,
                            const PassSearchContext& ctx) {
  PassSearchResult r;
  const KepObject& kep = sat.satKep;
  const double t0 = ctx.t0;
  const double tEnd = t0 + lookAhead;
  const bool isSun = sat.name() == QLatin1String("Sun");
  const ChannelListPtr modes = sat.modes();
  const int index = sat.selectedModeIndex;
  // An index outside the list falls back to the first mode. An empty list gives no channel, and
  // then no path loss is computed.
  const ChannelPtr channel = index >= 0 && static_cast<size_t>(index) < modes->size() ? (*modes)[static_cast<size_t>(index)]
                             : modes->empty()                                          ? nullptr
                                                                                       : modes->front();
  const double downlink = channel ? static_cast<double>(channel->downlink) : 0.0;

  // Taken once as a snapshot, so a move of the site during the walk cannot mix two positions.
  const auto geometry = site.geometry();
  const double overHorizon = site.overHorizonDegrees;
  const int deadSpotState = site.deadSpotState;
  bool deadSpotCrossed = ctx.deadSpotAlreadyCrossed;

  if (tEnd > t0) {
    r.computedPresent = true;
    // More than 10 revolutions a day means a period under 144 minutes, where a ten-minute step
    // could jump over a pass.
    const bool leo = kep.epochMeanMotion > 10.0;
    const double coarse = leo ? kMinute : kTenMinutes;
    const double D = std::floor(1.5 * t0 + 0.5 * lookAhead);
    const double g = newcombSiderealFraction(D);
    const OrbitStepper stepper(sat);
    const SiteFrame frame(*geometry);

    double t = t0;
    unsigned i = 1;
    double step = kSecond;
    double aosSecs = kNoPassSeconds;
    double maxEl = kNoPassElevation;
    bool inPass = false, passEnded = false;
    int passCount = 0;
    double prevEl = 0, prevAlt = 0, prevLon = 0;
    bool storedEclipsed = false;
    double elevationAtStart = 0, rangeAtStart = 0;
    r.passElevs.reserve(64);

    while (t < tEnd) {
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
      // Azimuth, range and range rate are kept for the present position only.
      LookAngles look;
      if (i == 1) look = frame.look(s, theta);
      else look.elevationRads = frame.elevation(s, theta);
      const double elDeg = look.elevationRads * kDegreesPerRad;
      const double altitude = s.radius - kEarthRadiusKm;
      const double seconds = (t - t0) * 86400.0;
      // After the first step only the dead spot check needs this point, and that check runs for
      // the main satellite alone; for others the latitude and longitude stay 0.
      const bool needSubPoint = i == 1 || ctx.isMainSatellite;
      double latRads = 0, lonRads = 0;
      if (needSubPoint) subSatellitePoint(s.position, theta, latRads, lonRads);
      const double latDeg = latRads * kDegreesPerRad, lonDeg = lonRads * kDegreesPerRad;
      bool rising = false, ascending = false;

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
        // Both parts are cut to whole orbits before they are added: 13.95 orbits since the epoch
        // add 13. NaN is tested apart because std::clamp would let it through to the cast.
        const double orbit = std::trunc(kep.referenceOrbit) + std::trunc(kep.epochMeanMotion * (t - kep.epochDay));
        r.currentOrbit = std::isnan(orbit) ? 0 : static_cast<int>(std::clamp(orbit, -2147483648.0, 2147483647.0));
        r.eclipsed = ctx.sun ? eclipsed(s.position, s.radius, *ctx.sun) : false;
        storedEclipsed = r.eclipsed;
        if (elDeg > 0 && channel) {
          r.pathLoss = calcPathLoss(downlink, look.range);
          r.pathLossComputed = true;
        }
        elevationAtStart = look.elevationRads;
        rangeAtStart = look.range;
      } else {
        rising = elDeg > prevEl;
        ascending = altitude > prevAlt;
        // Zero stands for no change seen yet, so the first change is kept.
        if (!isSun && r.secondsToECL == 0) {
          const bool shadow = ctx.sun ? eclipsed(s.position, s.radius, *ctx.sun) : false;
          if (shadow != storedEclipsed) r.secondsToECL = truncated(seconds);
        }
        if (i == 3) {
          r.reachedStep3 = true;
          r.elevationRising = rising;
          r.altitudeAscending = ascending;
        }
      }

      if (elDeg >= 0) {
        // Steps in a pass are one second long, so this keeps a value every 12 seconds, up to 1200
        // values or four hours.
        if (i % 12 == 0 && r.passElevs.size() <= 1199) r.passElevs.push_back(static_cast<int>(referenceProfileValue(elDeg)));
        if (aosSecs == kNoPassSeconds) {
          aosSecs = seconds;
          r.aosTime = aosSecs + utc;
        }
        if (rising) {
          // Overwritten on each rising step, so the last one before the descent remains as the
          // peak.
          r.secondsToMAXE = truncated(seconds);
          r.maxETime = r.secondsToMAXE + utc;
          // A satellite that starts below the horizon gets its path loss here, from the range at
          // the start and not at the peak.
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
        // The first step below the horizon after a pass is its end; passEnded keeps later steps
        // from moving it. A length below zero must not reach the unsigned cast.
        if (inPass && !passEnded) {
          r.losTime = truncated(seconds) + utc;
          const double length = truncated(seconds) - aosSecs;
          r.passLength = length > 0 ? static_cast<unsigned>(length) : 0;
          passEnded = true;
        }
        // The first three steps stay one second apart so that the trend at step 3 is a short one.
        // Below the horizon a climbing satellite keeps the short step, so its rise is found to the
        // second, and a sinking one takes the coarse step.
        step = (i < 3 || rising) ? kSecond : coarse;
      }

      double meanDeg = std::fmod(s.meanAnomaly * kDegreesPerRad, 360.0);
      if (meanDeg < 0) meanDeg += 360.0;
      if (meanDeg > 179.9 && meanDeg < 180.1) r.apogeeTime = truncated(seconds) + utc;

      if (ctx.isMainSatellite && (inPass || elDeg > overHorizon) && i >= 2 && passCount == 1 && !deadSpotCrossed) {
        // Longitude differences are wrapped, so a site near the antimeridian sees its crossings too.
        const double siteEast = -geometry->siteLongDegs;
        const double before = wrap180(eastLongitude(prevLon) - siteEast);
        const double now = wrap180(eastLongitude(lonDeg) - siteEast);
        // A crossing is a change of sign: with the site at 75 West, moving from 76 to 74 West goes
        // from -1 to 1. A move from 179 to -179 also changes sign, but on the far side of the
        // globe, and the 180 limit rejects it.
        const bool small = std::fabs(wrap180(eastLongitude(lonDeg) - eastLongitude(prevLon))) < 90;
        const bool crossed =
            small && std::fabs(now - before) < 180 && ((before < 0 && now >= 0) || (now <= 0 && before > 0));
        if (crossed && ((deadSpotState == 1 && geometry->siteLatDegs > latDeg) ||
                        (deadSpotState == 2 && geometry->siteLatDegs <= latDeg))) {
          deadSpotCrossed = true;
          r.deadSpotCrossed = true;
        }
      }

      // The walk goes on after the pass until the satellite is below overHorizon, so a dead spot
      // crossing shortly after the end is still seen.
      if (passEnded && elDeg < overHorizon) break;
      prevEl = elDeg;
      prevAlt = altitude;
      prevLon = lonDeg;
      t += step;
      ++i;
    }
    r.steps = static_cast<int>(i);
    r.secondsToAOS = aosSecs;
    r.maxElevation = maxEl;
  }

  // The main satellite's aos belongs to the tracking tick; the others' is set by this search.
  const bool aosNow = (ctx.isMainSatellite || !r.computedPresent) ? static_cast<bool>(sat.aos) : r.elevationDegs >= 0;
  r.isMainSatellite = ctx.isMainSatellite;
  // The hour that counts is the present one while the satellite is up or no rise was found,
  // otherwise that of the rise.
  const double hourTime = aosNow ? utc : (r.aosTime == 0 ? utc : r.aosTime);
  const int hour = ctx.hourOfDayLocal ? ctx.hourOfDayLocal(hourTime) : localHour(hourTime);
  r.satActivePass = sat.activeHour(hour) && r.maxElevation >= site.siteMinElevDegs;
  return r;
}

}  // namespace zm::orbit
