#include "orbit/propagation/PassBounds.h"

#include <algorithm>
#include <cmath>

namespace zm::orbit {

namespace {

// Rounding of the computed values: the elevation and its sine to a few 1e-16, positions to 1e-11 km.
// The margins are a thousand times that.
constexpr double kAngleNoise = 1e-11;    // radians
constexpr double kCurveNoise = 1e-10;    // km/s^2 in a second difference of positions
constexpr double kShadowNoise = 1e-9;    // in the shadow test's terms, which are of order 1
constexpr double kSafety = 1.01;         // on every rate: covers the short series of the solver
constexpr double kCrossTerm = 1.1548;    // 2 / sqrt(3), rounded up

double wrap180(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

}  // namespace

OrbitRates orbitRates(const KepObject& kep, double raanPrecession, double perigeePrecession, double t0, double tEnd) {
  OrbitRates r;
  const double e = kep.eccentricity;
  const double n0 = kep.epochMeanMotion + 2 * kep.orbitalDecay * (t0 - kep.epochDay);
  const double n1 = kep.epochMeanMotion + 2 * kep.orbitalDecay * (tEnd - kep.epochDay);
  const double nMin = std::min(n0, n1), nMax = std::max(n0, n1);
  if (!(e >= 0 && e < 0.99) || !(nMin > 0) || !std::isfinite(nMax) || !std::isfinite(raanPrecession) ||
      !std::isfinite(perigeePrecession))
    return r;
  const double aMin = semiMajorAxisForMeanMotion(nMax), aMax = semiMajorAxisForMeanMotion(nMin);
  r.perigee = aMin * (1 - e);
  r.apogee = aMax * (1 + e);
  // Too close to the ground, the shadow and look-angle bounds grow without limit.
  if (!(r.perigee > 1.02 * kEarthRadiusKm)) return r;
  r.maxMeanMotion = nMax;

  // The model runs the Kepler ellipse of axis a at the mean motion it was given, lambda times the
  // Kepler rate for that axis (lambda is the same for every n, about 1.0003).
  const double lambda = kTwoPi * nMax / 86400.0 * std::sqrt(aMin * aMin * aMin / kMu);
  // Slow turning of the ellipse (node, perigee) and the relative change of its size (decay), per second.
  const double turn = (std::fabs(raanPrecession) + std::fabs(perigeePrecession)) / 86400.0 +
                      (2.0 / 3.0) * std::fabs(2 * kep.orbitalDecay) / nMin / 86400.0;
  const double vKepler = std::sqrt(kMu * (2 / r.perigee - 1 / aMax));
  const double vIn = kSafety * (lambda * vKepler + 1.5 * turn * r.apogee);
  const double aIn = kSafety * (lambda * lambda * kMu / (r.perigee * r.perigee) + 3 * turn * vIn +
                                2 * turn * turn * r.apogee);
  const double jIn = kSafety * (lambda * lambda * lambda * 2 * kMu * vKepler / (r.perigee * r.perigee * r.perigee) +
                                4 * turn * aIn + 4 * turn * turn * vIn + 2 * turn * turn * turn * r.apogee);
  const double w = kEarthRotation;
  r.inertialSpeed = vIn;
  // |lambda v - w z x r|^2 = lambda^2 v^2 - 2 lambda w h cos i + w^2 (x^2 + y^2) for Kepler motion, with
  // v^2 = mu (2/r - 1/a) and h = sqrt(mu a (1 - e^2)): small for orbits that turn with the Earth.
  const double cosI = std::cos(kep.inclination);
  const double h = std::sqrt(kMu * (cosI >= 0 ? aMin : aMax) * (1 - e * e));
  const auto outer = [&](double radius) {
    return lambda * lambda * kMu * (2 / radius - 1 / aMax) + w * w * radius * radius;
  };
  const double v2 = std::max(outer(r.perigee), outer(r.apogee)) - 2 * lambda * w * h * cosI;
  const double vFixed = kSafety * (std::sqrt(std::max(v2, 0.0)) + 1.5 * turn * r.apogee) + 1e-6;
  r.earthFixedSpeed = std::min(vFixed, vIn + w * r.apogee);
  // d3/dt3 of R(t) r(t) = R (r''' - 3 w x r'' + 3 w x w x r' - w x w x w x r).
  r.jerk = jIn + 3 * w * aIn + 3 * w * w * vIn + w * w * w * r.apogee;
  r.usable = std::isfinite(r.earthFixedSpeed) && std::isfinite(r.jerk);
  return r;
}

LocalSample localSample(double s, double e, double z) {
  LocalSample l{s, e, z, std::sqrt(s * s + e * e + z * z), 0};
  l.sine = z / l.range;
  return l;
}

bool staysOnItsSide(const OrbitRates& rates, double elevation, double range, double threshold, double span) {
  // The line of sight turns at most at (speed relative to the site) / range, and the range shrinks
  // at most at that speed.
  const double v = rates.earthFixedSpeed;
  const double nearest = range - v * span;
  if (!(nearest > 0.5 * range)) return false;
  return v * span / nearest < std::fabs(elevation - threshold) - kAngleNoise;
}

namespace {

// |rho''| over the span from the second difference of the last three steps, plus the jerk over the
// span; and |rho'| from the last difference, plus that acceleration over the span (never more than
// the orbit's own bound).
struct LocalRates {
  double acceleration, speed;
};

LocalRates localRates(const OrbitRates& rates, const LocalSample& before2, const LocalSample& before1,
                      const LocalSample& now, double spacing, double span) {
  const double dx = now.s - 2 * before1.s + before2.s, dy = now.e - 2 * before1.e + before2.e,
               dz = now.z - 2 * before1.z + before2.z;
  const double acceleration =
      std::sqrt(dx * dx + dy * dy + dz * dz) / (spacing * spacing) + rates.jerk * (span + 2 * spacing) + kCurveNoise;
  const double vx = now.s - before1.s, vy = now.e - before1.e, vz = now.z - before1.z;
  const double speed = std::sqrt(vx * vx + vy * vy + vz * vz) / spacing + acceleration * (span + spacing) + 1e-9;
  return {acceleration, std::min(speed, rates.earthFixedSpeed)};
}

}  // namespace

bool keepsItsCourse(const OrbitRates& rates, const LocalSample& before2, const LocalSample& before1,
                    const LocalSample& now, double spacing, int direction, double span) {
  if (!(spacing > 0)) return false;
  const LocalRates local = localRates(rates, before2, before1, now, spacing, span);
  const double v = local.speed;
  const double nearest = std::min({before2.range, before1.range, now.range}) - v * (span + 2 * spacing);
  if (!(nearest > 0.5 * now.range)) return false;
  // For the unit vector u = rho / r: u'' = (rho'' across u) / r - (2 v_t v_r + u v_t^2) / r^2, with v_r and
  // v_t the speed along and across the line of sight; the last two parts are at right angles, so
  // |u''| <= |rho''| / r + (2 / sqrt 3) |rho'|^2 / r^2. The sine of the elevation is u . zenith.
  const double curvature = local.acceleration / nearest + kCrossTerm * v * v / (nearest * nearest);
  // The sine's rate is the last difference over the spacing somewhere in the last step; from there to
  // the end of the span it moves by at most curvature * time. The elevation changes at least as much
  // as its sine in the same direction.
  const double change = direction * (now.sine - before1.sine) - 2 * kAngleNoise;
  return change - curvature * (span + spacing) * spacing > 2 * kAngleNoise;
}

namespace {

// The shadow test's two terms at a position and how fast each can change (per second).
struct ShadowTerms {
  double f1, f2, l1, l2;
};

bool shadowTerms(const OrbitRates& rates, const Vec3& position, double radius, const SunState& sun, ShadowTerms& t) {
  const double R = kEarthRadiusKm;
  if (!(radius > R) || !(rates.perigee > R)) return false;
  const double es = sun.eccentricity;
  const double d = kSunDistanceScale * (1 - es * es) / (1 + es * std::cos(sun.trueAnomaly));
  const double sb = kUmbraConstant / d;
  const double cb = std::sqrt(1 - sb * sb);
  const double cosPsi = dot(position, sun.position) / (sun.orbitRadius * radius);
  // The test is "shadow when f1 < 0 and f2 < 0", with
  //   f1 = cos psi cb + (r / R) sb   and   f2 = cb (cos psi + sqrt(r^2 - R^2) / r).
  const double f1 = cosPsi * cb + (radius / R) * sb;
  const double f2 = cb * (cosPsi + std::sqrt(radius * radius - R * R) / radius);
  const double rp = rates.perigee, v = rates.inertialSpeed;
  const double sunScale = norm(sun.position) / sun.orbitRadius;
  const double psiRate = sunScale * v / rp;
  const double l1 = cb * psiRate + sb * v / R;
  const double l2 = cb * (psiRate + R * R * v / (rp * rp * rp * std::sqrt(1 - (R * R) / (rp * rp))));
  t = {f1, f2, l1, l2};
  return std::isfinite(f1) && std::isfinite(f2) && std::isfinite(l1) && std::isfinite(l2);
}

}  // namespace

bool shadowKeeps(const OrbitRates& rates, const Vec3& position, double radius, const SunState& sun, double span) {
  if (sun.orbitRadius <= 0) return true;  // no Sun: the test answers no throughout
  ShadowTerms t;
  if (!shadowTerms(rates, position, radius, sun, t)) return false;
  const bool keeps1 = std::fabs(t.f1) - kShadowNoise > t.l1 * span;
  const bool keeps2 = std::fabs(t.f2) - kShadowNoise > t.l2 * span;
  if (t.f1 < 0 && t.f2 < 0) return keeps1 && keeps2;
  return (t.f1 >= 0 && keeps1) || (t.f2 >= 0 && keeps2);
}

double shadowSpan(const OrbitRates& rates, const Vec3& position, double radius, const SunState& sun) {
  if (sun.orbitRadius <= 0) return 1e30;
  ShadowTerms t;
  if (!shadowTerms(rates, position, radius, sun, t)) return 0;
  const double s1 = (std::fabs(t.f1) - kShadowNoise) / t.l1, s2 = (std::fabs(t.f2) - kShadowNoise) / t.l2;
  double span = 0;
  if (t.f1 < 0 && t.f2 < 0) span = std::min(s1, s2);
  else span = std::max(t.f1 >= 0 ? s1 : 0.0, t.f2 >= 0 ? s2 : 0.0);
  span *= 0.999;
  return span > 0 && shadowKeeps(rates, position, radius, sun, span) ? span : 0;
}

bool shadowOutOfReach(const OrbitRates& rates, const KepObject& kep, double raanPrecession, double t0, double tEnd,
                      const SunState& sun) {
  if (sun.orbitRadius <= 0) return true;  // no Sun: the test answers no throughout
  const double R = kEarthRadiusKm;
  if (!(rates.perigee > R) || !(tEnd >= t0)) return false;
  // The shadow test's second term is cb (cos psi + sqrt(r^2 - R^2) / r), cos psi = r^ . s with
  // s = Sun position / Sun orbitRadius, and the test needs it negative. The satellite stays in its
  // orbit's plane, so cos psi is at least minus the part of s in that plane; the plane turns only
  // with the node, about the pole.
  const Vec3 s{sun.position.x / sun.orbitRadius, sun.position.y / sun.orbitRadius, sun.position.z / sun.orbitRadius};
  const double s2 = dot(s, s);
  const double node = kep.epochRAAN - (t0 - kep.epochDay) * raanPrecession;
  const double sinI = std::sin(kep.inclination), cosI = std::cos(kep.inclination);
  const Vec3 normal{sinI * std::sin(node), -sinI * std::cos(node), cosI};
  const double turn = std::fabs(raanPrecession) * (tEnd - t0);
  const double across = std::fabs(dot(normal, s)) - std::sqrt(s2) * std::fabs(sinI) * turn;
  const double inPlane = across > 0 ? std::sqrt(std::max(s2 - across * across, 0.0)) : std::sqrt(s2);
  const double lift = std::sqrt(1 - (R * R) / (rates.perigee * rates.perigee));
  const bool finite = std::isfinite(lift) && std::isfinite(inPlane);
  return finite && lift - inPlane > 1e3 * kShadowNoise;
}

bool meridianKeepsAway(const OrbitRates& rates, double latRads, double eastLongDegs, double siteEastDegs,
                       double span) {
  // The sub-satellite point moves over the globe at most at (speed relative to the Earth) / radius.
  const double angular = rates.earthFixedSpeed / rates.perigee * span;
  const double highest = std::fabs(latRads) + angular;
  if (!(highest < 1.5)) return false;
  const double apart = std::fabs(wrap180(eastLongDegs - siteEastDegs)) * kRadsPerDegree;
  return angular / std::cos(highest) < apart - kAngleNoise;
}

}  // namespace zm::orbit

namespace zm::orbit {

namespace {

// Shrinks a first guess until the test passes; 0 when it never does.
// Longest span ever asked for, seconds: more than the longest jump.
constexpr double kLongestSpan = 1e4;

template <typename Test>
double shrinkUntil(double span, const Test& test) {
  span = std::min(span, kLongestSpan);
  for (int n = 0; n < 40 && span > 1e-3; ++n, span *= 0.7)
    if (test(span)) return span;
  return 0;
}

}  // namespace

double sideSpan(const OrbitRates& rates, double elevation, double range, double threshold) {
  const double v = rates.earthFixedSpeed;
  const double margin = std::fabs(elevation - threshold) - kAngleNoise;
  if (!(margin > 0) || !(v > 0)) return 0;
  const double guess = std::min(margin * range / (v * (1 + margin)), 0.5 * range / v) * 0.999;
  return shrinkUntil(guess, [&](double span) { return staysOnItsSide(rates, elevation, range, threshold, span); });
}

double courseSpan(const OrbitRates& rates, const LocalSample& before2, const LocalSample& before1,
                  const LocalSample& now, double spacing, int direction) {
  const double change = direction * (now.sine - before1.sine) - 4 * kAngleNoise;
  if (!(change > 0) || !(spacing > 0)) return 0;
  // The test's curvature grows with the span. With the speed, the acceleration and the nearest range
  // taken at the longest span considered, the test is a quadratic in the span; its root holds up to
  // there, and the test itself checks it.
  const double closest = std::min({before2.range, before1.range, now.range});
  const double cap = std::min(kLongestSpan, 0.45 * closest / std::max(rates.earthFixedSpeed, 1e-12) - 2 * spacing);
  if (!(cap > 0)) return 0;
  const LocalRates still = localRates(rates, before2, before1, now, spacing, 0);
  const double measured = still.acceleration - rates.jerk * 2 * spacing;
  const auto root = [&](double upTo) {
    const double v = localRates(rates, before2, before1, now, spacing, upTo).speed;
    const double nearest = closest - v * (upTo + 2 * spacing);
    const double a = rates.jerk * spacing / nearest;
    const double b = (measured / nearest + kCrossTerm * v * v / (nearest * nearest)) * spacing;
    const double lin = a * spacing + b;
    const double u = a > 0 ? (-lin + std::sqrt(lin * lin + 4 * a * change)) / (2 * a) : change / b;
    return std::min(upTo, u - spacing);
  };
  double span = root(cap);
  for (int n = 0; n < 12 && span > 0 && span < cap; ++n) {
    const double longer = root(std::min(cap, 1.5 * span));
    if (!(longer > span)) break;
    span = longer;
  }
  return shrinkUntil(span * 0.98, [&](double s) { return keepsItsCourse(rates, before2, before1, now, spacing, direction, s); });
}

double meridianSpan(const OrbitRates& rates, double latRads, double eastLongDegs, double siteEastDegs) {
  const double rate = rates.earthFixedSpeed / rates.perigee;
  const double apart = std::fabs(wrap180(eastLongDegs - siteEastDegs)) * kRadsPerDegree;
  if (!(rate > 0) || !(apart > kAngleNoise)) return 0;
  return shrinkUntil(apart / rate, [&](double span) {
    return meridianKeepsAway(rates, latRads, eastLongDegs, siteEastDegs, span);
  });
}

}  // namespace zm::orbit
