/*
 * Works out positions, camera poses, drags and orbit tracks for the globe in free functions that
 * keep no state between calls. Most of it rests on placementRotation, which turns a point on the z
 * axis to lie over the wanted place. computeOrbitTracks steps one satellite forward in time, turns
 * each step into sky, ground and plane points, and notes how near the plane comes to the site. The
 * results are plain values that the scene copies into its record.
 */
#include "maps/globe/GlobeMath.h"

#include "orbit/propagation/Propagation.h"

#include <cmath>

namespace zm::globe {

namespace {
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

// The x turn comes first, then the y turn, so +z is longitude 180, −z is Greenwich, +x is 90 West
// and +y is the north pole.
TQ3Matrix4x4 placementRotation(double latRads, double longWestRads) {
  TQ3Matrix4x4 m;
  const TQ3Point3D origin{0, 0, 0};
  Q3Matrix4x4_SetRotateAboutPoint(&m, &origin, float(-latRads), float(kPi - longWestRads), 0);
  return m;
}

TQ3Point3D placePoint(double latRads, double longWestRads, double r) {
  const TQ3Matrix4x4 m = placementRotation(latRads, longWestRads);
  const TQ3Point3D p{0, 0, float(r)};
  TQ3Point3D out;
  Q3Point3D_Transform(&p, &m, &out);
  return out;
}

CameraPlacement cameraFor(const CameraInputs& in) {
  CameraPlacement c;
  TQ3Point3D before;
  const double drag = kPi / 180.0;
  if (in.pov == 2) {
    c.xAngle = float(-in.oldSubLatRads);
    c.yAngle = float(kPi - in.oldSubLongRads);
    // The chase camera is placed relative to the earlier sub-satellite point, and horizontal drag
    // shifts it sideways instead of turning it.
    before = {float(in.mouseMoveX * drag + 0.25), 0, float(0.5 * in.cameraDistance)};
    c.pointOfInterest = in.satellite;
    c.upVector = in.outward;
  } else {
    const double lat = in.pov == 0 ? in.subLatRads : in.siteLatRads;
    const double lon = in.pov == 0 ? in.subLongRads : in.siteLongRads;
    // fmod keeps the sign, so the angle stays within ±2π. Beyond a pole the up vector must flip:
    // latitude 30 with 90 degrees of drag gives −120 degrees, and since 120 exceeds 90, up becomes
    // −y.
    c.xAngle = float(std::fmod(-in.mouseMoveY * drag - lat, kTwoPi));
    c.yAngle = float((kPi - lon) - in.mouseMoveX * drag);
    before = {0, 0, float(in.pov == 0 ? in.h + in.cameraDistance : in.cameraDistance)};
    c.pointOfInterest = {0, 0, 0};
    const double ax = std::fabs(c.xAngle);
    c.upVector = (ax < kPi / 2 || ax > 4.71238898038469) ? TQ3Vector3D{0, 1, 0} : TQ3Vector3D{0, -1, 0};
  }
  TQ3Matrix4x4 m;
  const TQ3Point3D origin{0, 0, 0};
  Q3Matrix4x4_SetRotateAboutPoint(&m, &origin, c.xAngle, c.yAngle, 0);
  Q3Point3D_Transform(&before, &m, &c.location);
  return c;
}

DragResult applyDrag(GlobePoint16 movePoint, bool commandDown, float mouseMoveX, float mouseMoveY,
                     double cameraDistance) {
  DragResult r{float(-movePoint.h), mouseMoveY, cameraDistance};
  if (commandDown) {
    // From 2 Earth radii outwards a point of drag is worth 1/64 radius, closer in 1/256: 64 points
    // turn a distance of 3 into 4, but 1.5 into 1.75.
    r.cameraDistance += movePoint.v * (std::fabs(cameraDistance) >= 2.0 ? 1.0 / 64 : 1.0 / 256);
  } else {
    r.mouseMoveY = float(movePoint.v);
  }
  (void)mouseMoveX;
  return r;
}

float worldSubdivisionC1(int maxResolution) {
  switch (maxResolution) {
    case 2048: return 0.015f;
    case 4096: return 0.01f;
    case 8192: return 0.005f;
    default: return 0.03f;
  }
}

std::optional<std::pair<float, float>> earthSubdivision(int maxResolution) {
  switch (maxResolution) {
    case 1024: return std::pair{20.0f, 180.0f};
    case 2048: return std::pair{40.0f, 360.0f};
    case 4096:
    case 8192: return std::pair{80.0f, 360.0f};
    default: return std::nullopt;
  }
}

CapCircle capCircle(const TQ3Matrix4x4& m, double centreHeight, double radius) {
  CapCircle c;
  const TQ3Point3D centre{0, 0, float(centreHeight)};
  const TQ3Vector3D major{0, float(radius), 0}, minor{float(radius), 0, 0};
  Q3Point3D_Transform(&centre, &m, &c.centre);
  Q3Vector3D_Transform(&major, &m, &c.major);
  Q3Vector3D_Transform(&minor, &m, &c.minor);
  return c;
}

double trackStepDays(double n, double numOrbitsToTrack) {
  // At 15 revolutions a day an orbit is 96 minutes and a step 0.1875 minute times 0.996, so 512
  // steps stop just short of the asked orbits. Below one revolution a day the step stays at its n
  // = 1 value, which also keeps zero out of the division.
  if (n >= 1.0) return (1440.0 / n) * (1.0 / 512) * 0.0006916666666666667 * numOrbitsToTrack;
  return numOrbitsToTrack * 0.0019453125000000002;
}

double planeNearness(double siteLatRads, double siteLongRads, double latRads, double longRads) {
  // Longitudes 0..2π on both sides: the difference is wrapped so that sites near the antimeridian
  // and east of Greenwich find the plane too.
  const double dLong = std::remainder(siteLongRads - longRads, kTwoPi);
  return (std::fabs(siteLatRads - latRads) + std::fabs(dLong)) / 2;
}

void computeOrbitTracks(const TrackInputs& in, TrackResult& out) {
  out.secondsToPlanarCrossing.reset();
  out.planarCrossingTime.reset();
  if (!(in.sky || in.ground || in.plane)) return;
  const double R = kGlobeEarthRadiusKm;
  out.stepDays = trackStepDays(in.kep.epochMeanMotion, in.numOrbitsToTrack);
  // The first point lies 10 seconds after the current time.
  double t = in.currentTime + 0.00011574074074074075;
  double nearest = kPi;
  const auto& k = in.kep;
  for (int i = 0; i < kGlobeTrackPoints; ++i) {
    const orbit::KeplerSolution ks = orbit::solveKepler(k, t);
    const double nu = ks.trueAnomaly, rho = ks.radius;
    TQ3Matrix4x4 mPlane;
    double nearness = kPi;
    if (in.sky || in.plane) {
      double latP = 0, lonP = 0;
      // Sky and plane points combine the current time with the anomaly of time t, while the ground
      // point below takes t itself.
      orbit::getSubSatPointD(latP, lonP, k.epochDay, k.epochRAAN, k.epochArgPerigee, k.inclination, in.raanPrecession,
                             in.perigeePrecession, in.currentTime, nu);
      nearness = planeNearness(in.siteLatRads, in.siteLongRads, latP, lonP);
      if (nearness < 0.1 && nearness < nearest) {
        // Nearness becomes time at one full turn a day: 0.1 rad is 5.73 degrees, or 1375 seconds.
        const double seconds = nearness * (180.0 / kPi) / 360.0 * 86400.0;
        out.secondsToPlanarCrossing = seconds;
        out.planarCrossingTime = seconds + in.timeBaseSecs;
        nearest = nearness;
      }
      mPlane = placementRotation(latP, lonP);
    }
    double latG = 0, lonG = 0;
    orbit::getSubSatPointD(latG, lonG, k.epochDay, k.epochRAAN, k.epochArgPerigee, k.inclination, in.raanPrecession,
                           in.perigeePrecession, t, nu);
    const TQ3Matrix4x4 mGround = placementRotation(latG, lonG);
    const double c = std::cos(latG) * in.cosSiteLat * std::cos(in.siteLongRads - lonG) + std::sin(latG) * in.sinSiteLat;
    // c is the cosine of the angle at the Earth's centre between site and point. Rounding can push
    // its square just over 1, and max then keeps the root from being NaN.
    const double e = std::atan((rho * c - in.siteAltitudeGEOC) / (std::sqrt(std::max(0.0, 1 - c * c)) * rho));
    auto put = [](const TQ3Matrix4x4& m, double r) {
      const TQ3Point3D p{0, 0, float(r)};
      TQ3Point3D q;
      Q3Point3D_Transform(&p, &m, &q);
      return q;
    };
    if (in.sky) out.sky[i] = {put(mPlane, rho / R), kBlue};
    if (in.ground) out.ground[i] = {put(mGround, 1.001), i < 3 ? kRed : (e >= in.siteMinElevRads ? kYellow : kPurple)};
    if (in.plane) out.plane[i] = {put(mPlane, 1.0005), nearness < 0.1 ? kYellow : kBrown};
    t += out.stepDays;
  }
}

}  // namespace zm::globe
