#include "orbit/propagation/Propagation.h"

#include "orbit/propagation/FastTrig.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zm::orbit {

double semiMajorAxisForMeanMotion(double revsPerDay) {
  const double ratio = 1440.0 / revsPerDay;
  return 331.25 * std::cbrt(ratio * ratio);
}

PreCalc computePreCalc(const KepObject& kep) {
  PreCalc p;
  const double n0 = kep.epochMeanMotion;
  const double e = kep.eccentricity;
  const double i = kep.inclination;
  p.semiMajorAxis = semiMajorAxisForMeanMotion(n0);
  const double k = std::pow(kEarthRadiusKm / p.semiMajorAxis, 3.5);
  const double q = (1 - e * e) * (1 - e * e);
  const double cosI = std::cos(i);
  p.raanPrecession = 9.95 * k * cosI / q * kRadsPerDegree;
  p.perigeePrecession = 4.97 * k * (5 * cosI * cosI - 1) / q * kRadsPerDegree;
  p.referenceOrbit = kep.epochMeanAnomaly / kTwoPi + kep.orbitNum;
  p.geostationary = i < 0.001 && e < 0.001 && n0 > 1.001 && n0 < 1.003;
  return p;
}

void kepPreCalc(SatelliteObject& sat) {
  const PreCalc p = computePreCalc(sat.satKep);
  sat.satKep.semiMajorAxis = p.semiMajorAxis;
  sat.satKep.referenceOrbit = p.referenceOrbit;
  sat.satKep.geostationary = p.geostationary;
  sat.satRAANPrecession = p.raanPrecession;
  sat.perigeePrecession = p.perigeePrecession;
}

namespace {

struct Anomalies {
  double M, E, sinE, cosE;
};

inline double meanAnomalyAt(const KepObject& kep, double dt) {
  const double revs = kep.referenceOrbit + dt * (kep.epochMeanMotion + kep.orbitalDecay * dt);
  // The whole revolutions, towards zero. Beyond 2^52 a double has no fraction left, and a
  // conversion of such a value (or of NaN) to an integer is undefined: those keep revs itself, so
  // NaN and infinity come out as NaN rather than as garbage.
  const double whole = std::fabs(revs) < 4.0e15 ? static_cast<double>(static_cast<int64_t>(revs)) : revs;
  return kTwoPi * (revs - whole);
}

// sin and cos of (a + d) from those of a, for the small corrections of Newton's method.
inline void rotateSmall(double& s, double& c, double d) {
  const double d2 = d * d;
  double sd, cd;
  if (std::fabs(d) < 2e-3) {  // next terms below 3e-16
    sd = d * (1 - d2 * (1.0 / 6));
    cd = 1 - d2 * (0.5 - d2 * (1.0 / 24));
  } else {  // |d| <= 0.05 here: next terms below 1e-17
    sd = d * (1 + d2 * (-1.0 / 6 + d2 * (1.0 / 120 + d2 * (-1.0 / 5040))));
    cd = 1 + d2 * (-0.5 + d2 * (1.0 / 24 + d2 * (-1.0 / 720 + d2 * (1.0 / 40320))));
  }
  const double ns = s * cd + c * sd;
  c = c * cd - s * sd;
  s = ns;
}

// Kepler's equation. Near-circular orbits (most satellites) take one Halley step from E = M: its
// error is below 1e-9 rad for e < 0.01, far inside the arc-second tolerance. Others use a safeguarded
// Newton's method: from E = M it can wander for very eccentric orbits near perigee (at e = 0.98 a
// point near perigee came out at apogee), from E = pi it converges for every e < 1. The root stays in
// the bracket [M - e, M + e] (|E - M| = e |sin E|), narrowed at every step; a Newton step that would
// leave it is replaced by a bisection. Near E = +-pi/2 the root lies at the bracket's edge, where
// Newton's steps overshoot it until bisection has brought E close enough.
Anomalies solveEccentricNewton(double M, double e);

inline Anomalies solveEccentric(double M, double e) {
  if (!(e < 0.01)) return solveEccentricNewton(M, e);
  double s, c;
  fastSinCos(M, s, c);
  const double es = e * s, f1 = 1 - e * c;
  const double d = es * f1 / (f1 * f1 + 0.5 * es * es);  // |d| < 0.01
  rotateSmall(s, c, d);
  return {M, M + d, s, c};
}

// A Newton step of at most this size leaves an error of at most e / (2 (1 - e)) times its square,
// below 5e-17 rad for e < 0.99: the solution is then exact to double precision.
inline constexpr double kNewtonLastStep = 1e-9;

// Kept out of line so that the near-circular path above stays small enough to inline.
__attribute__((noinline)) Anomalies solveEccentricNewton(double M, double e) {
  double E = M;
  double s, c;
  double lo = M - e, hi = M + e;
  if (e > 0.8) E = std::floor(M / kTwoPi) * kTwoPi + kPi;  // pi in the revolution of M
  fastSinCos(E, s, c);
  for (int n = 0; n < kKeplerMaxIterations; ++n) {
    const double f = E - e * s - M;
    if (f > 0) hi = std::min(hi, E);
    else if (f < 0) lo = std::max(lo, E);
    else break;
    double next = E - f / (1 - e * c);
    const bool newton = next >= lo && next <= hi;
    if (!newton) next = 0.5 * (lo + hi);
    const double delta = E - next;
    E = next;
    if (std::fabs(delta) <= 0.05) rotateSmall(s, c, -delta);
    else fastSinCos(E, s, c);
    if (newton ? std::fabs(delta) <= kNewtonLastStep
               : hi - lo <= 4 * std::numeric_limits<double>::epsilon() * std::max(1.0, std::fabs(E)))
      break;
  }
  return {M, E, s, c};
}

inline double axisAt(const KepObject& kep, double dt) {
  return semiMajorAxisForMeanMotion(kep.epochMeanMotion + 2 * kep.orbitalDecay * dt);
}

}  // namespace

KeplerSolution solveKepler(const KepObject& kep, double t) {
  const double dt = t - kep.epochDay;
  const double e = kep.eccentricity;
  KeplerSolution s;
  s.semiMajorAxis = axisAt(kep, dt);
  const Anomalies an = solveEccentric(meanAnomalyAt(kep, dt), e);
  s.meanAnomaly = an.M;
  if (std::fabs(an.E - kPi) < kKeplerTolerance) {
    s.trueAnomaly = kPi;
  } else {
    s.trueAnomaly = 2 * std::atan(std::sqrt((1 + e) / (1 - e)) * std::tan(an.E / 2));
    if (s.trueAnomaly < 0) s.trueAnomaly += kTwoPi;
  }
  s.radius = s.semiMajorAxis * (1 - e * e) / (1 + e * std::cos(s.trueAnomaly));
  return s;
}

namespace {

// Position and velocity from the orbital plane, given the sines and cosines of node, perigee and
// inclination.
inline void orient(double so, double co, double sw, double cw, double cosI, double sinI, double x, double y, double vx,
                   double vy, Vec3& pos, Vec3& vel) {
  const double px = cw * co - sw * cosI * so, py = cw * so + sw * cosI * co, pz = sw * sinI;
  const double qx = -sw * co - cw * cosI * so, qy = -sw * so + cw * cosI * co, qz = cw * sinI;
  pos = {x * px + y * qx, x * py + y * qy, x * pz + y * qz};
  vel = {vx * px + vy * qx, vx * py + vy * qy, vx * pz + vy * qz};
}

}  // namespace

SatState getSatPosition(const KepObject& kep, double raanPrecession, double perigeePrecession, double semiMajorAxis,
                        double t, double trueAnomaly) {
  const double dt = t - kep.epochDay;
  const double e = kep.eccentricity;
  const double p = semiMajorAxis * (1 - e * e);
  const double cosNu = std::cos(trueAnomaly), sinNu = std::sin(trueAnomaly);
  SatState s;
  s.radius = p / (1 + e * cosNu);
  const double h = std::sqrt(kMu / p);
  const double node = kep.epochRAAN - dt * raanPrecession;
  const double perigee = kep.epochArgPerigee + dt * perigeePrecession;
  orient(std::sin(node), std::cos(node), std::sin(perigee), std::cos(perigee), std::cos(kep.inclination),
         std::sin(kep.inclination), s.radius * cosNu, s.radius * sinNu, -sinNu * h, (e + cosNu) * h, s.position,
         s.velocity);
  return s;
}

SiteFrame::SiteFrame(double latRads, double longWestRads, double heightKm) : longWest_(longWestRads) {
  const double reduced = std::atan(kLatitudeFactor * std::tan(latRads));
  sinLat_ = std::sin(reduced);
  cosLat_ = std::cos(reduced);
  const double n = kEarthRadiusKm / std::sqrt(1 - kEarthE2 * sinLat_ * sinLat_);
  rc_ = n + heightKm;
  rz_ = kOneMinusE2 * n + heightKm;
}

SitePosition SiteFrame::at(double thetaRevs) const {
  const double theta = thetaRevs * kTwoPi - longWest_;
  double st, ct;
  fastSinCos(theta, st, ct);
  SitePosition s;
  s.position = {rc_ * cosLat_ * ct, rc_ * cosLat_ * st, rz_ * sinLat_};
  s.velocity = {-kEarthRotation * s.position.y, kEarthRotation * s.position.x, 0};
  const double m[9] = {sinLat_ * ct, sinLat_ * st, -cosLat_, -st, ct, 0, cosLat_ * ct, cosLat_ * st, sinLat_};
  std::copy(m, m + 9, s.m);
  return s;
}

SitePosition getSitePosition(double latRads, double longWestRads, double heightKm, double t, double D, double g) {
  return SiteFrame(latRads, longWestRads, heightKm).at((t - D) * kSiderealRate + g);
}

namespace {

inline LookAngles lookFrom(const Vec3& pos, const Vec3& vel, const SitePosition& site) {
  const Vec3 rho{pos.x - site.position.x, pos.y - site.position.y, pos.z - site.position.z};
  const double* m = site.m;
  const double s = m[0] * rho.x + m[1] * rho.y + m[2] * rho.z;
  const double e = m[3] * rho.x + m[4] * rho.y + m[5] * rho.z;
  const double z = m[6] * rho.x + m[7] * rho.y + m[8] * rho.z;
  LookAngles a;
  a.elevationRads = std::atan(z / std::sqrt(s * s + e * e));
  a.azimuthRads = kPi - std::atan2(e, s);
  a.range = norm(rho);
  const Vec3 dv{vel.x - site.velocity.x, vel.y - site.velocity.y, vel.z - site.velocity.z};
  a.rangeRate = dot(rho, dv) / a.range;
  return a;
}

}  // namespace

LookAngles lookAngles(const SatState& sat, const SitePosition& site) { return lookFrom(sat.position, sat.velocity, site); }

ZM_FUSED_MATH LookAngles SiteFrame::look(const OrbitStepper::Result& sat, double thetaRevs) const {
  // The same steps as getSitePosition and lookAngles, without building the matrix.
  double st, ct;
  fastSinCos(thetaRevs * kTwoPi - longWest_, st, ct);
  const double sx = rc_ * cosLat_ * ct, sy = rc_ * cosLat_ * st, sz = rz_ * sinLat_;
  const double rx = sat.position.x - sx, ry = sat.position.y - sy, rz = sat.position.z - sz;
  const double h = rx * ct + ry * st;  // the horizontal part towards the local meridian plane
  const double s = sinLat_ * h - cosLat_ * rz;
  const double e = -rx * st + ry * ct;
  const double z = cosLat_ * h + sinLat_ * rz;
  LookAngles a;
  const double horizontal2 = s * s + e * e;
  a.elevationRads = fastAtan2(z, std::sqrt(horizontal2));
  a.azimuthRads = kPi - fastAtan2(e, s);
  a.range = std::sqrt(horizontal2 + z * z);
  const double dvx = sat.velocity.x + kEarthRotation * sy, dvy = sat.velocity.y - kEarthRotation * sx;
  a.rangeRate = (rx * dvx + ry * dvy + rz * sat.velocity.z) / a.range;
  return a;
}

ZM_FUSED_MATH SiteFrame::Topocentric SiteFrame::topocentric(const OrbitStepper::Result& sat, double thetaRevs) const {
  double st, ct;
  fastSinCos(thetaRevs * kTwoPi - longWest_, st, ct);
  const double rx = sat.position.x - rc_ * cosLat_ * ct, ry = sat.position.y - rc_ * cosLat_ * st,
               rz = sat.position.z - rz_ * sinLat_;
  const double h = rx * ct + ry * st;
  Topocentric r;
  r.s = sinLat_ * h - cosLat_ * rz;
  r.e = -rx * st + ry * ct;
  r.z = cosLat_ * h + sinLat_ * rz;
  r.elevation = fastAtan2(r.z, std::sqrt(r.s * r.s + r.e * r.e));
  return r;
}

void subSatellitePoint(const Vec3& position, double thetaRevs, double& latRads, double& longWestRads) {
  latRads = std::atan(position.z / std::sqrt(position.x * position.x + position.y * position.y));
  double w = std::fmod(kTwoPi * thetaRevs - std::atan2(position.y, position.x), kTwoPi);
  if (w < 0) w += kTwoPi;
  longWestRads = w;
}

void getSubSatPointD(double& lat, double& longWest, double epochDay, double epochNode, double epochArgPerigee,
                     double inclination, double nodeRate, double perigeeRate, double t, double trueAnomaly) {
  const double dt = t - epochDay;
  const double u = epochArgPerigee + perigeeRate * dt + trueAnomaly;
  lat = std::asin(std::clamp(std::sin(u) * std::sin(inclination), -1.0, 1.0));
  const double cosLat = std::cos(lat);
  // Rounding can push the ratio just past 1 at the highest latitude of the track.
  const double a = cosLat > 0 ? std::acos(std::clamp(std::cos(u) / cosLat, -1.0, 1.0)) : 0.0;
  const bool positive = (inclination > kPi / 2 && lat < 0) || (inclination < kPi / 2 && lat > 0);
  const double delta = positive ? a : -a;
  double w = std::fmod(kTwoPi * (0.27518504 + kSiderealRate * t) - (epochNode - nodeRate * dt + delta), kTwoPi);
  if (w < 0) w += kTwoPi;
  longWest = w;
}

bool eclipsed(const Vec3& satPosition, double radius, const SunState& sun) {
  if (sun.orbitRadius <= 0 || radius <= kEarthRadiusKm) return false;
  const double es = sun.eccentricity;
  const double d = kSunDistanceScale * (1 - es * es) / (1 + es * std::cos(sun.trueAnomaly));
  const double sb = kUmbraConstant / d;
  const double cb = std::sqrt(1 - sb * sb);
  const double cosPsi = dot(satPosition, sun.position) / (sun.orbitRadius * radius);
  const double s = cosPsi * cb + (radius / kEarthRadiusKm) * sb;
  return s < 0 &&
         s < (radius / kEarthRadiusKm) * sb - cb * std::sqrt(radius * radius - kEarthRadiusKm * kEarthRadiusKm) / radius;
}

SunState sunStateOf(const SatelliteObject& sun) {
  SunState s;
  s.position = {sun.satX, sun.satY, sun.satZ};
  s.orbitRadius = sun.satOrbitRadius;
  s.eccentricity = sun.satKep.eccentricity;
  s.trueAnomaly = sun.trueAnomaly;
  return s;
}

RealTimePosition satelliteRealTimePosition(const SatelliteObject& sat, const SiteGeometry& site, double t) {
  RealTimePosition p;
  const double D = std::floor(t);
  const double g = newcombSiderealFraction(D);
  const KeplerSolution k = solveKepler(sat.satKep, t);
  p.trueAnomaly = k.trueAnomaly;
  p.meanAnomaly = k.meanAnomaly;
  p.state = getSatPosition(sat.satKep, sat.satRAANPrecession, sat.perigeePrecession, k.semiMajorAxis, t, k.trueAnomaly);
  const SitePosition s = getSitePosition(site.siteLatRads, site.siteLongRads, site.siteAltitude_kM, t, D, g);
  const LookAngles a = lookAngles(p.state, s);
  p.elevationRads = a.elevationRads;
  p.elevationDegs = a.elevationDegs();
  p.azimuthDegs = a.azimuthDegs();
  p.satRange = a.range;
  p.satVelocity = a.satVelocity();
  return p;
}

void storeRealTimePosition(SatelliteObject& sat, const RealTimePosition& p) {
  if (!std::isfinite(p.azimuthDegs) || !std::isfinite(p.elevationDegs) || !std::isfinite(p.satRange)) return;
  sat.trueAnomaly = p.trueAnomaly;
  sat.meanAnomaly = p.meanAnomaly;
  sat.satX = p.state.position.x;
  sat.satY = p.state.position.y;
  sat.satZ = p.state.position.z;
  sat.satVX = p.state.velocity.x;
  sat.satVY = p.state.velocity.y;
  sat.satVZ = p.state.velocity.z;
  sat.elevationRads = p.elevationRads;
  sat.elevationDegs = p.elevationDegs;
  sat.azimuthDegs = p.azimuthDegs;
  sat.satRange = p.satRange;
  sat.satVelocity = p.satVelocity;
}

OrbitStepper::OrbitStepper(const KepObject& kep, double raanPrecession, double perigeePrecession)
    : kep_(kep),
      raanRate_(raanPrecession),
      perigeeRate_(perigeePrecession),
      e_(kep.eccentricity),
      sqrtOneMinusE2_(std::sqrt(1 - kep.eccentricity * kep.eccentricity)),
      oneMinusE2_(1 - kep.eccentricity * kep.eccentricity),
      cosI_(std::cos(kep.inclination)),
      sinI_(std::sin(kep.inclination)),
      a0_(semiMajorAxisForMeanMotion(kep.epochMeanMotion)),
      h0_(std::sqrt(kMu / (a0_ * oneMinusE2_))) {}

ZM_FUSED_MATH OrbitStepper::Result OrbitStepper::step(double t) const {
  const double dt = t - kep_.epochDay;
  // The axis follows the decaying mean motion: a = a0 (1 + x)^(-2/3), x = 2 d dt / n0. x stays tiny
  // for real sets; the series is exact to double precision below 1e-4.
  double a = a0_, h = h0_;
  if (kep_.orbitalDecay != 0) {
    const double x = 2 * kep_.orbitalDecay * dt / kep_.epochMeanMotion;
    if (std::fabs(x) < 1e-4) {
      a = a0_ * (1 + x * (-2.0 / 3 + x * (5.0 / 9 + x * (-40.0 / 81))));
      h = h0_ * (1 + x * (1.0 / 3 + x * (-1.0 / 9 + x * (5.0 / 81))));
    } else {
      a = axisAt(kep_, dt);
      h = std::sqrt(kMu / (a * oneMinusE2_));
    }
  }
  const Anomalies an = solveEccentric(meanAnomalyAt(kep_, dt), e_);
  Result r;
  r.meanAnomaly = an.M;
  const double denom = 1 - e_ * an.cosE;
  r.radius = a * denom;
  // The position in the orbit plane straight from E (r cos nu = a (cos E - e), r sin nu =
  // a sqrt(1 - e^2) sin E), so the look angles need not wait for the division that gives nu.
  double x, y;
  if (std::fabs(an.E - kPi) < kKeplerTolerance) {
    r.cosNu = -1;
    r.sinNu = 0;
    x = -r.radius;
    y = 0;
  } else {
    const double inverse = 1 / denom;
    r.cosNu = (an.cosE - e_) * inverse;
    r.sinNu = sqrtOneMinusE2_ * an.sinE * inverse;
    x = a * (an.cosE - e_);
    y = a * sqrtOneMinusE2_ * an.sinE;
  }
  double so, co, sw, cw;
  fastSinCos(kep_.epochRAAN - dt * raanRate_, so, co);
  fastSinCos(kep_.epochArgPerigee + dt * perigeeRate_, sw, cw);
  orient(so, co, sw, cw, cosI_, sinI_, x, y, -r.sinNu * h, (e_ + r.cosNu) * h, r.position, r.velocity);
  return r;
}

double OrbitStepper::meanAnomaly(double t) const { return meanAnomalyAt(kep_, t - kep_.epochDay); }

double OrbitStepper::Result::trueAnomaly() const {
  double nu = std::atan2(sinNu, cosNu);
  if (nu < 0) nu += kTwoPi;
  return nu;
}

}  // namespace zm::orbit
