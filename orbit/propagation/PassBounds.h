#pragma once
// Bounds on how fast what the pass search watches can change, so that it may jump over one-second
// steps whose outcome is already certain: the elevation cannot reach a threshold, keeps rising or
// keeps falling at every step, the shadow state cannot change, the ground track cannot reach the
// station's meridian. Every bound holds for the propagation model itself (Kepler motion at the
// model's mean motion, with the drift of node and perigee and the decay), with margins far above the
// rounding of the computed values, so a jump never changes a result.

#include "orbit/model/KepObject.h"
#include "orbit/propagation/Propagation.h"

namespace zm::orbit {

struct OrbitRates {
  bool usable = false;        // false: never jump (perigee near the ground, no mean motion, ...)
  double perigee = 0;         // km, smallest orbit radius in the window
  double apogee = 0;          // km, largest
  double inertialSpeed = 0;   // km/s
  double earthFixedSpeed = 0; // km/s, relative to the rotating Earth
  double jerk = 0;            // km/s^3, third derivative of the position relative to the rotating Earth
  double maxMeanMotion = 0;   // revolutions per day
};

// The bounds for the window [t0, tEnd] (day numbers).
OrbitRates orbitRates(const KepObject& kep, double raanPrecession, double perigeePrecession, double t0, double tEnd);

// One evaluated step in the station's local frame.
struct LocalSample {
  double s = 0, e = 0, z = 0;  // km: south, east, zenith
  double range = 0;            // km
  double sine = 0;             // of the elevation, z / range
};
LocalSample localSample(double s, double e, double z);

// Elevation at every step within span seconds after the present one stays on its side of
// threshold (radians).
bool staysOnItsSide(const OrbitRates& rates, double elevation, double range, double threshold, double span);

// The elevation rises (direction +1) or falls (-1) from each step to the next over span seconds after
// the present step, given the present step and the two before it, spacing seconds apart.
bool keepsItsCourse(const OrbitRates& rates, const LocalSample& before2, const LocalSample& before1,
                    const LocalSample& now, double spacing, int direction, double span);

// The shadow test keeps its answer over span seconds.
bool shadowKeeps(const OrbitRates& rates, const Vec3& position, double radius, const SunState& sun, double span);

// The Earth's shadow cannot reach the satellite at any time in [t0, tEnd] (day numbers): its orbit's
// plane keeps far enough from the Sun's direction. The rates are those of a window that holds
// [t0, tEnd].
bool shadowOutOfReach(const OrbitRates& rates, const KepObject& kep, double raanPrecession, double t0, double tEnd,
                      const SunState& sun);

// The ground track keeps off the meridian siteEastDegs over span seconds.
bool meridianKeepsAway(const OrbitRates& rates, double latRads, double eastLongDegs, double siteEastDegs,
                       double span);

// The longest span (seconds, 0 when none) for which each of the above holds; each is checked with
// its test, so a span returned always passes it.
double sideSpan(const OrbitRates& rates, double elevation, double range, double threshold);
double courseSpan(const OrbitRates& rates, const LocalSample& before2, const LocalSample& before1,
                  const LocalSample& now, double spacing, int direction);
double shadowSpan(const OrbitRates& rates, const Vec3& position, double radius, const SunState& sun);
double meridianSpan(const OrbitRates& rates, double latRads, double eastLongDegs, double siteEastDegs);

}  // namespace zm::orbit
