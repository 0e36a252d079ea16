#include "orbit/propagation/Propagation.h"

#include <algorithm>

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
  return kTwoPi * (revs - std::trunc(revs));
}

// Newton's method on Kepler's equation from E = M, with an iteration cap.
inline Anomalies solveEccentric(double M, double e) {
  double E = M;
  double s = std::sin(E), c = std::cos(E);
  for (int n = 0; n < kKeplerMaxIterations; ++n) {
    const double delta = (E - e * s - M) / (1 - e * c);
    E -= delta;
    if (std::fabs(delta) < kKeplerTolerance) {
      // The last correction is below an arc-second: first order is exact to ~1e-11.
      const double s1 = s - delta * c;
      c = c + delta * s;
      s = s1;
      return {M, E, s, c};
    }
    s = std::sin(E);
    c = std::cos(E);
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

inline void orient(const KepObject& kep, double raanRate, double perigeeRate, double dt, double cosI, double sinI,
                   double x, double y, double vx, double vy, Vec3& pos, Vec3& vel) {
  const double node = kep.epochRAAN - dt * raanRate;
  const double perigee = kep.epochArgPerigee + dt * perigeeRate;
  const double so = std::sin(node), co = std::cos(node);
  const double sw = std::sin(perigee), cw = std::cos(perigee);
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
  orient(kep, raanPrecession, perigeePrecession, dt, std::cos(kep.inclination), std::sin(kep.inclination),
         s.radius * cosNu, s.radius * sinNu, -sinNu * h, (e + cosNu) * h, s.position, s.velocity);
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
  const double st = std::sin(theta), ct = std::cos(theta);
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

LookAngles SiteFrame::look(const OrbitStepper::Result& sat, double thetaRevs) const {
  return lookFrom(sat.position, sat.velocity, at(thetaRevs));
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
      fixedA_(kep.orbitalDecay == 0 ? semiMajorAxisForMeanMotion(kep.epochMeanMotion) : 0) {}

OrbitStepper::Result OrbitStepper::step(double t) const {
  const double dt = t - kep_.epochDay;
  const double a = fixedA_ != 0 ? fixedA_ : axisAt(kep_, dt);
  const Anomalies an = solveEccentric(meanAnomalyAt(kep_, dt), e_);
  Result r;
  r.meanAnomaly = an.M;
  const double denom = 1 - e_ * an.cosE;
  if (std::fabs(an.E - kPi) < kKeplerTolerance) {
    r.cosNu = -1;
    r.sinNu = 0;
  } else {
    r.cosNu = (an.cosE - e_) / denom;
    r.sinNu = sqrtOneMinusE2_ * an.sinE / denom;
  }
  r.radius = a * denom;
  const double h = std::sqrt(kMu / (a * oneMinusE2_));
  orient(kep_, raanRate_, perigeeRate_, dt, cosI_, sinI_, r.radius * r.cosNu, r.radius * r.sinNu, -r.sinNu * h,
         (e_ + r.cosNu) * h, r.position, r.velocity);
  return r;
}

double OrbitStepper::Result::trueAnomaly() const {
  double nu = std::atan2(sinNu, cosNu);
  if (nu < 0) nu += kTwoPi;
  return nu;
}

}  // namespace zm::orbit
