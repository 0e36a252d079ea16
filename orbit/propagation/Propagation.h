#pragma once
// Keplerian two-body propagation with the secular drift of node and perigee caused by the Earth's
// oblateness and a linear growth of the mean motion; an observer on an ellipsoidal Earth in the same
// inertial frame (x to the vernal equinox, z to the north pole); look angles, range, range rate, the
// sub-satellite point and the Earth-shadow test.
//
// Every function here returns its results and keeps no state: none of them writes a satellite.
// Longitudes are West positive; times are day numbers (days since 1979 January 0.0 UT).

#include "orbit/model/KepObject.h"
#include "orbit/model/ProgramTime.h"
#include "orbit/model/SatelliteObject.h"
#include "orbit/model/SiteRec.h"

#include <cmath>

namespace zm::orbit {

inline constexpr double kEarthRadiusKm = 6378.16;
inline constexpr double kEarthE2 = 0.006694541854587637;
inline constexpr double kOneMinusE2 = 0.9933054581454123;
inline constexpr double kLatitudeFactor = 1.0000112420102683;
inline constexpr double kEarthRotation = 7.292115854937194e-05;  // rad/s
inline constexpr double kMu = 398600.0;                           // km^3/s^2
inline constexpr double kKeplerTolerance = 4.84813681109536e-06;  // one arc-second
inline constexpr int kKeplerMaxIterations = 50;
inline constexpr double kSiderealRate = 1.0027379093;
inline constexpr double kSunDistanceScale = 149598845.0;
inline constexpr double kUmbraConstant = 689121.84;
inline constexpr double kRadsPerDegree = 0.017453292519943295;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kPi = 3.141592653589793;

struct Vec3 {
  double x = 0, y = 0, z = 0;
};
inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double norm(const Vec3& a) { return std::sqrt(dot(a, a)); }

// Constants derived once from an element set (kepPreCalc).
struct PreCalc {
  double semiMajorAxis = 0;     // km
  double referenceOrbit = 0;    // revolutions
  bool geostationary = false;
  double raanPrecession = 0;    // rad/day
  double perigeePrecession = 0; // rad/day
};
PreCalc computePreCalc(const KepObject& kep);
// Completes the element set and the precession rates of a satellite not yet shared.
void kepPreCalc(SatelliteObject& sat);

// Semi-major axis (km) for a mean motion in revolutions per day.
double semiMajorAxisForMeanMotion(double revsPerDay);

struct KeplerSolution {
  double meanAnomaly = 0;    // radians
  double trueAnomaly = 0;    // radians, [0, 2pi)
  double radius = 0;         // km
  double semiMajorAxis = 0;  // km, for the time propagated to
};
KeplerSolution solveKepler(const KepObject& kep, double t);

struct SatState {
  Vec3 position;  // km
  Vec3 velocity;  // km/s
  double radius = 0;
};
SatState getSatPosition(const KepObject& kep, double raanPrecession, double perigeePrecession,
                        double semiMajorAxis, double t, double trueAnomaly);

struct SitePosition {
  Vec3 position;  // km
  Vec3 velocity;  // km/s (no z component)
  double m[9] = {};  // rows S, E, Z of the local frame
};
SitePosition getSitePosition(double latRads, double longWestRads, double heightKm, double t, double D, double g);

struct LookAngles {
  double azimuthRads = 0;    // 0 north, pi/2 east
  double elevationRads = 0;
  double range = 0;          // km
  double rangeRate = 0;      // km/s, positive while receding
  double azimuthDegs() const { return azimuthRads / kRadsPerDegree; }
  double elevationDegs() const { return elevationRads / kRadsPerDegree; }
  double satVelocity() const { return -rangeRate; }
};
LookAngles lookAngles(const SatState& sat, const SitePosition& site);

// Sub-satellite point of an inertial position at sidereal angle theta (revolutions):
// geocentric latitude and West longitude in [0, 2pi), radians.
void subSatellitePoint(const Vec3& position, double thetaRevs, double& latRads, double& longWestRads);

// Ground-track sub-satellite point from orbital elements (all angles radians, rates rad/day).
void getSubSatPointD(double& lat, double& longWest, double epochDay, double epochNode, double epochArgPerigee,
                     double inclination, double nodeRate, double perigeeRate, double t, double trueAnomaly);

// The Sun as the shadow test needs it.
struct SunState {
  Vec3 position;
  double orbitRadius = 0;
  double eccentricity = 0;
  double trueAnomaly = 0;
};
// True when a satellite at that position and orbit radius is in the Earth's shadow.
bool eclipsed(const Vec3& satPosition, double radius, const SunState& sun);
// The Sun satellite's state as last stored (read under its lock by the caller or field by field).
SunState sunStateOf(const SatelliteObject& sun);

// Everything satelliteRealTimePosition stores.
struct RealTimePosition {
  double trueAnomaly = 0, meanAnomaly = 0;
  SatState state;
  double elevationRads = 0, elevationDegs = 0, azimuthDegs = 0;
  double satRange = 0, satVelocity = 0;
};
RealTimePosition satelliteRealTimePosition(const SatelliteObject& sat, const SiteGeometry& site, double t);
// Stores it into the satellite; the caller holds satObjectLock.
void storeRealTimePosition(SatelliteObject& sat, const RealTimePosition& p);

// The fast form for loops: the constants of one satellite and one site prepared once, then one
// step per time. Results equal those of the functions above.
class OrbitStepper {
 public:
  OrbitStepper(const KepObject& kep, double raanPrecession, double perigeePrecession);
  explicit OrbitStepper(const SatelliteObject& sat)
      : OrbitStepper(sat.satKep, sat.satRAANPrecession, sat.perigeePrecession) {}

  struct Result {
    double meanAnomaly;  // radians, may be negative before the reference orbit
    double cosNu, sinNu;
    double radius;
    Vec3 position, velocity;
    double trueAnomaly() const;
  };
  Result step(double t) const;
  // The mean anomaly step(t) gives, alone (cheap: no trigonometry).
  double meanAnomaly(double t) const;
  const KepObject& kep() const { return kep_; }

 private:
  const KepObject kep_;
  double raanRate_, perigeeRate_;
  double e_, sqrtOneMinusE2_, oneMinusE2_;
  double cosI_, sinI_;
  double a0_;  // semi-major axis at epoch
  double h0_;  // sqrt(mu / p) at epoch
};

class SiteFrame {
 public:
  SiteFrame(double latRads, double longWestRads, double heightKm);
  explicit SiteFrame(const SiteGeometry& g) : SiteFrame(g.siteLatRads, g.siteLongRads, g.siteAltitude_kM) {}
  // The site at sidereal angle theta (revolutions) of Greenwich.
  SitePosition at(double thetaRevs) const;
  // Look angles straight from a step.
  LookAngles look(const OrbitStepper::Result& sat, double thetaRevs) const;
  // The satellite in the local frame (km: south, east, zenith) and its elevation (radians).
  struct Topocentric {
    double s, e, z;
    double elevation;
  };
  Topocentric topocentric(const OrbitStepper::Result& sat, double thetaRevs) const;
  // The elevation alone (radians), for loops that need nothing else; that of topocentric().
  double elevation(const OrbitStepper::Result& sat, double thetaRevs) const {
    return topocentric(sat, thetaRevs).elevation;
  }

 private:
  double longWest_;
  double sinLat_, cosLat_;  // of the reduced latitude
  double rc_, rz_;
};

}  // namespace zm::orbit
