/*
 * Computes circles of ground points and turns them into map outlines, and separately finds the
 * point beneath the moon. coverageCirclePoints yields West-positive degrees, and both shadow
 * builders convert these to East before projecting them. The builders detect the map seam by the
 * distance between neighbouring points: a gap of lenLimit or more is a jump. A satellite outline
 * is split there, while the Sun's outline is led along the frame edges.
 */
#include "maps/Footprint.h"

#include "selenar/sampa/sampa.h"

#include <cmath>

namespace zm {
namespace {

constexpr double kDeg = M_PI / 180.0;

float singleDistance(MapPoint a, MapPoint b) {
  const float dx = static_cast<float>(a.x - b.x), dy = static_cast<float>(a.y - b.y);
  return std::sqrt(dx * dx + dy * dy);
}

// Exactly (0, 0) is refused as well, which is the value of a default BWLonLat.
bool usable(const BWLonLat& p) {
  if (!std::isfinite(p.longitude) || !std::isfinite(p.latitude)) return false;
  if (std::fabs(p.longitude) > 180.0 || std::fabs(p.latitude) > 90.0) return false;
  return !(p.longitude == 0.0 && p.latitude == 0.0);
}

}  // namespace

CoverageCircle coverageCirclePoints(double siteAltitudeKm, double satAltitudeKm, double subLatRads,
                                    double subLonWestRads) {
  CoverageCircle out{};
  // Angular radius of the circle seen from the earth's centre. A body one earth radius up, seen
  // from height 0, gives acos(0.5), or 60 degrees. If the body is lower than the site the ratio
  // exceeds 1 and every point becomes NaN.
  const double beta = std::acos((siteAltitudeKm + kMapEarthRadiusKm) / (satAltitudeKm + kMapEarthRadiusKm));
  const double sinB = std::sin(beta), cosB = std::cos(beta);
  const double sinPhi0 = std::sin(subLatRads), cosPhi0 = std::cos(subLatRads);
  const double sinL0 = std::sin(subLonWestRads), cosL0 = std::cos(subLonWestRads);
  const auto& table = sinCosTable();
  for (int i = 0; i < 360; ++i) {
    const double s = table[i].first, c = table[i].second;
    const double a = c * sinB;
    // s and c are the sine and cosine of the bearing from the centre. u turns negative when the
    // circle passes beyond a pole: centre latitude 60 and radius 40 degrees give latitude 80 at
    // bearing 0, and atan2 puts it on the opposite meridian.
    const double u = cosB * cosPhi0 - sinPhi0 * a;
    const double phi = std::asin(a * cosPhi0 + cosB * sinPhi0);
    const double lambda = std::atan2(u * sinL0 + s * sinB * cosL0, u * cosL0 - s * sinB * sinL0);
    out[i] = {lambda / kDeg, phi / kDeg};
  }
  return out;
}

bool buildSatelliteShadowOnPath(MapPath& path, const CoverageCircle& points, const MapGeometry& g, double lenLimit,
                                const std::function<void(double, double)>& collect) {
  bool coherent = true;
  int breaks = 0;
  MapPoint first{}, previous{};
  int drawn = 0;
  for (int i = 0; i < 360; ++i) {
    const BWLonLat& p = points[i];
    // The first unusable point ends the outline without clearing the coherent flag, so an all-NaN
    // circle leaves the path untouched and answers true.
    if (!usable(p)) break;
    const double east = westToEastLongitude(p.longitude);
    const MapPoint q = g.latLonToPoint(p.latitude, east);
    if (collect) collect(p.latitude, east);
    if (i == 0) {
      path.moveTo(q);
      first = q;
    } else if (singleDistance(q, previous) < lenLimit) {
      path.lineTo(q);
    } else {
      coherent = false;
      path.moveTo(q);
      ++breaks;
    }
    previous = q;
    ++drawn;
  }
  // Joined up only if there was no break and the ends are neighbours; otherwise the closing line
  // would cut across the map.
  if (drawn > 0 && breaks == 0 && singleDistance(first, previous) < lenLimit) path.lineTo(first);
  return coherent;
}

void closeSunCurve(MapPath& path, bool north, double y, double w, double h) {
  // y grows upwards. North runs from the right edge by way of y = 0 to the left, the other case
  // from the left by way of y = h to the right, so the curve must arrive on the matching side.
  if (north) {
    path.lineTo({w, y});
    path.lineTo({w, 0});
    path.lineTo({0, 0});
    path.lineTo({0, y});
  } else {
    path.lineTo({0, y});
    path.lineTo({0, h});
    path.lineTo({w, h});
    path.lineTo({w, y});
  }
}

void buildSunShadowOnPath(MapPath& path, const CoverageCircle& points, double sunLatitude, double lenLimit,
                          const MapGeometry& g, MapPoint subSolarPoint, double wf, double hf) {
  const bool north = sunLatitude > 0;
  int crossings = 0;
  MapPoint first{}, previous{};
  for (int i = 0; i < 360; ++i) {
    const BWLonLat& p = points[i];
    const MapPoint q = g.latLonToPoint(p.latitude, westToEastLongitude(p.longitude));
    if (i == 0) {
      path.moveTo(q);
      first = q;
    } else if (singleDistance(q, previous) < lenLimit) {
      path.lineTo(q);
    } else {
      if (crossings == 0) {
        // The jump's new point is not added itself; the curve goes on from the frame edge at that
        // point's height.
        closeSunCurve(path, north, q.y, wf, hf);
      } else if (north) {
        path.lineTo({first.x, hf});
        path.lineTo({0, hf});
      }
      ++crossings;
    }
    previous = q;
  }
  const MapPoint last = previous;
  const float dc = singleDistance(last, first);
  // Tests the outline as built so far, so it has to come before any closing line is added.
  if (path.contains(subSolarPoint)) {
    path.lineTo({last.x, hf});
    path.lineTo({wf, hf});
    path.lineTo({wf, 0});
    path.lineTo({0, 0});
    path.lineTo({0, hf});
    path.lineTo({first.x, hf});
  } else {
    if (dc < lenLimit) path.lineTo(first);
    // Here the seam lies between point 359 and point 0, a pair the loop never compares.
    if (crossings == 0 && dc > lenLimit) closeSunCurve(path, north, last.y, wf, hf);
  }
}

double greenwichSiderealHours(double jd) {
  // Julian centuries since 1900 at the preceding midnight; the day's elapsed part is added below
  // at the sidereal rate. Julian day 2451545.0 gives about 18.697 hours.
  const double t = (std::floor(jd + 0.5) - 0.5 - 2415020.0) / 36525.0;
  double g = (jd + 0.5 - std::floor(jd + 0.5)) * 24.0 * 1.002737908 + 6.6460656 + 2400.051262 * t +
             0.00002581 * t * t;
  g -= 24.0 * std::floor(g / 24.0);
  return g;
}

double sublunarLongitude(double rightAscensionDegs, double siderealHours) {
  double lon = rightAscensionDegs - 15.0 * siderealHours;
  // One turn is enough for a right ascension of 0 to 360 and 0 to 24 hours: 10 degrees at 23 hours
  // is -335, which becomes 25.
  if (lon < -180.0) lon += 360.0;
  if (lon > 180.0) lon -= 360.0;
  return lon;
}

SublunarPoint calculateSublunarPoint(const QDateTime& instant, double siteLatDegs, double siteLongDegsWest) {
  const QDateTime utc = instant.toUTC();
  sampa_data sampa;
  spa_data& spa = sampa.spa;
  spa.year = utc.date().year();
  spa.month = utc.date().month();
  spa.day = utc.date().day();
  spa.hour = utc.time().hour();
  spa.minute = utc.time().minute();
  spa.second = utc.time().second();
  spa.delta_ut1 = 0;
  spa.delta_t = 66.4;
  spa.timezone = 0;
  // The component counts longitude East positive, hence the sign change.
  spa.longitude = -siteLongDegsWest;
  spa.latitude = siteLatDegs;
  spa.elevation = 0;
  spa.pressure = 1000;
  spa.temperature = 11;
  spa.atmos_refract = 0.5667;
  spa.function = SPA_ZA;
  sampa.function = SAMPA_NO_IRR;
  sampa.bird_ozone = 0.3;
  sampa.bird_pwv = 1.5;
  sampa.bird_aod = 0.07637;
  sampa.bird_ba = 0.85;
  sampa.bird_albedo = 0.2;

  SublunarPoint out;
  out.code = sampa_calculate(&sampa);
  // On failure the coordinates stay 0, so callers must look at code first.
  if (out.code != 0) return out;
  // spa.jd is filled in by sampa_calculate, so it can only be read after that call.
  const double gmst = greenwichSiderealHours(spa.jd);
  out.latitude = sampa.mpa.delta_prime;
  out.longitude = sublunarLongitude(sampa.mpa.alpha_prime, gmst);
  return out;
}

}  // namespace zm
