/*
 * Builds the map paths and labels that depend on satellite and site positions. The functions share
 * no state: each takes its positions and a MapGeometry and appends to the caller's paths, or
 * returns a new value. Map y grows upwards, and a wide gap between successive points is treated as
 * the map's seam, where the line is moved instead of drawn.
 */
#include "maps/GroundTrack.h"

#include "maps/ArrowPath.h"
#include "orbit/propagation/Propagation.h"
#include "platform/log.h"

#include <algorithm>
#include <cmath>

namespace zm {
namespace {
constexpr double kDeg = M_PI / 180.0;
}

void drawGroundTrack(MapPath& track, MapPath& arrows, const SatelliteObject& sat, double t0,
                     const GroundTrackOptions& options, const MapGeometry& g) {
  const KepObject& kep = sat.satKep;
  // Both values are divisors below; the negated form also stops NaN.
  if (!(kep.epochMeanMotion > 0) || !(g.scale > 0)) return;
  // One minute at scale 1 and 30 seconds at scale 2, so a larger map gets a finer curve.
  const double step = (1.0 / 1440.0) / g.scale;
  // In minutes: 15 revolutions a day and two orbits give 192.
  const double span = std::min(1440.0 / kep.epochMeanMotion * options.numOrbitsToTrack, 1440.0);
  const double end = t0 + span / 1440.0;
  const double raanRate = sat.satRAANPrecession, perigeeRate = sat.perigeePrecession;

  double t = t0 + 3 * step;
  // Far off the map, so the first point counts as a jump and starts the line.
  MapPoint previous{10000, 10000};
  int countdown = 0;
  const int side = static_cast<int>(60 * g.scale);
  for (int i = 0; t < end; ++i, t += step) {
    const orbit::KeplerSolution k = orbit::solveKepler(kep, t);
    double lat = 0, lonWest = 0;
    orbit::getSubSatPointD(lat, lonWest, kep.epochDay, kep.epochRAAN, kep.epochArgPerigee, kep.inclination,
                           raanRate, perigeeRate, t, k.trueAnomaly);
    const MapPoint q = g.latLonToPoint(lat / kDeg, westToEastLongitude(lonWest / kDeg));
    // A square of about 60 * scale centred on the previous point; landing outside it means the
    // track wrapped round the map.
    const MapRect nearSquare{previous.x - 30 * g.scale, previous.y - 30 * g.scale, double(side), double(side)};
    const bool near = nearSquare.contains(q);
    if (!near)
      track.moveTo(q);
    else if (options.showArrows && (i + 1) % 60 == 0)
      countdown = 6;
    // While the countdown runs, the track is moved and leaves a gap for the arrow. Set at i = 59,
    // it skips the lines to points 59 to 64; the arrow goes from point 60 to point 61, and drawing
    // resumes with point 65.
    if (countdown > 0) {
      if (countdown == 4) arrows.append(bezierPathWithArrowFromPoint(previous, q, 0, 12, 8));
      track.moveTo(q);
      --countdown;
    } else {
      track.lineTo(q);
    }
    previous = q;
  }
}

ZMLabel makeSatLabel(const QString& name, bool isMain, MapPoint q, MapSize s, double subLatDegs, double viewWidth,
                     double scale) {
  ZMLabel label;
  label.color = isMain ? 3 : 0;
  label.mainSat = isMain;
  label.name = name;
  const bool south = subLatDegs < 0;
  label.point = south ? MapPoint{q.x - s.width / 2, q.y + 0.3 * s.height}
                      : MapPoint{q.x - s.width / 2, q.y - 1.25 * s.height};
  const double half = static_cast<int>(viewWidth / 2);
  // A 40 by 10 name at q = (100, 50), north, on a 360-wide view is placed at (80, 37.5); 80 is
  // below 180, so the shadow shifts by (-2, -2).
  label.dropShadowOffsetSize = {label.point.x < half ? -s.height / 5 : s.height / 5,
                                south ? s.height / 5 : -s.height / 5};
  label.dropShadowRadius = 0.75 * scale;
  return label;
}

bool constructSiteCross(MapPath& path, int state, double latRads, double lonWestRads, const MapGeometry& g) {
  path.removeAllPoints();
  // The minus sign turns West-positive longitude into East-positive.
  const MapPoint q = g.latLonToPoint(latRads / kDeg, -lonWestRads / kDeg);
  drawCross(path, 5, q);
  if (state == 2) {
    path.moveTo({q.x, q.y + 10});
    path.lineTo({q.x, 180 * g.scale});
    return true;
  }
  if (state == 1) {
    path.moveTo({q.x, q.y - 10});
    path.lineTo({q.x, 0});
    return true;
  }
  return false;
}

std::vector<greatCircleSegment> greatCircleSegments(const GreatCircleEnds& e) {
  std::vector<greatCircleSegment> out;
  const double phi1 = e.siteLatRads, lambda1 = e.siteLongRads, phi2 = e.subLatRads, lambda2 = e.subLongRads;
  const double cosD = std::sin(phi1) * std::sin(phi2) + std::cos(phi1) * std::cos(phi2) * std::cos(lambda1 - lambda2);
  // Rounding can push the cosine just past 1, where acos would give NaN.
  const double d = std::acos(std::clamp(cosD, -1.0, 1.0));
  // The cosine of equal points may round a hair below 1: below a metre counts as no distance.
  if (!(d > 1e-7)) return out;
  // The cosine rounds a distance of exactly k/40 rad a hair below it; that still counts as k steps.
  const int computed = static_cast<int>(40 * d + 1e-9);
  // About 40 pieces per radian but at least 3: a distance of 0.5 gives 20, and 0.05 gives 3.
  const int n = computed >= 4 ? computed : 3;
  // The end points are taken from the degree fields and the rest from the radian fields, so
  // callers must keep the two in agreement.
  out.push_back({westToEastLongitude(e.siteLongDegs), e.siteLatDegs});
  const double sinD = std::sin(d);
  double f = 1.0 / n;
  for (int k = 1; k < n; ++k, f += 1.0 / n) {
    // Weights of the two end vectors at fraction f of the arc. For equator points at 0 and 90
    // degrees West, f = 0.5 makes both 0.7071, and negating y gives -45 degrees East.
    const double a = std::sin((1 - f) * d) / sinD, b = std::sin(f * d) / sinD;
    const double x = a * std::cos(phi1) * std::cos(lambda1) + b * std::cos(phi2) * std::cos(lambda2);
    const double y = a * std::cos(phi1) * std::sin(lambda1) + b * std::cos(phi2) * std::sin(lambda2);
    const double z = a * std::sin(phi1) + b * std::sin(phi2);
    out.push_back({std::atan2(-y, x) / kDeg, std::atan2(z, std::sqrt(x * x + y * y)) / kDeg});
  }
  out.push_back({westToEastLongitude(e.subLongDegs), e.subLatDegs});
  return out;
}

void drawSegments(const std::vector<greatCircleSegment>& segments, MapPath* path, const MapGeometry& g,
                  double viewWidth) {
  if (segments.empty()) {
    logLine("drawSegments:No segments");
    return;
  }
  if (!path) {
    logLine("drawSegments:No bezierPath");
    return;
  }
  // On a 720-wide view at scale 2 the limit is 680. Only x is compared, as the seam is crossed
  // sideways.
  const double limit = viewWidth - 20 * g.scale;
  MapPoint previous{};
  bool first = true;
  for (const auto& s : segments) {
    const MapPoint q = g.latLonToPoint(s.latitude, s.longitude);
    if (first || std::fabs(q.x - previous.x) > limit)
      path->moveTo(q);
    else
      path->lineTo(q);
    first = false;
    previous = q;
  }
}

}  // namespace zm
