// Ground track, satellite labels, the site cross and the great circle.

#include "maps/GroundTrack.h"
#include "orbit/propagation/Propagation.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zm {
namespace {

// Checks the paths, labels and point lists behind the drawn orbit line, the site cross and the
// site-to-satellite arc. Inputs come from two builders, one for a satellite with a known orbit and
// one for the two ends of an arc. The functions under test fill a MapPath or return points, and
// the tests read these back element by element against hand-worked numbers or a second
// calculation. Longitudes enter as West positive in the orbit, site and arc code and leave as East
// positive, so expected signs flip between input and result.
constexpr double kDeg = M_PI / 180.0;

// The epoch is day 16000.25, so tests starting at 16000.5 run a quarter of a day after it. Angles
// go in as radians. kepPreCalc comes last because it is handed the whole object and needs the
// elements already set.
std::shared_ptr<SatelliteObject> satellite(double meanMotion, double inclinationDegs = 51.6) {
  auto sat = std::make_shared<SatelliteObject>(QStringLiteral("TEST"));
  KepObject& k = sat->satKep;
  k.epochDay = 16000.25;
  k.epochMeanMotion = meanMotion;
  k.eccentricity = 0.001;
  k.inclination = inclinationDegs * kDeg;
  k.epochRAAN = 40 * kDeg;
  k.epochArgPerigee = 90 * kDeg;
  k.epochMeanAnomaly = 10 * kDeg;
  orbit::kepPreCalc(*sat);
  return sat;
}

// One entry per track point: the zero-length line that follows a jump belongs to the jump's move.
std::vector<MapPath::Element> steps(const MapPath& p) {
  std::vector<MapPath::Element> out;
  for (const auto& e : p.elements()) {
    // Compares with the last entry kept, so a line is dropped only if it stays on the point of a
    // Move. With these gone, index i in the result is track point i, which the arrow test relies
    // on.
    if (e.op == MapPath::Op::Line && !out.empty() && out.back().op == MapPath::Op::Move && out.back().p == e.p) continue;
    out.push_back(e);
  }
  return out;
}

TEST(GroundTrack, SpanIsCappedAtOneDayAndStartsThreeStepsLate) {
  const MapGeometry g = MapGeometry::forWidth(1024);
  const double t0 = 16000.5;
  struct Case {
    double meanMotion, orbits;
    int points;
  };
  // Points: i < span(min) * scale - 3; at 1024 the scale is 1024/360.
  for (const Case& c : {Case{0.5, 1, 4093}, Case{15, 20, 4093}, Case{15, 1, 271}}) {
    const auto sat = satellite(c.meanMotion);
    MapPath track, arrows;
    drawGroundTrack(track, arrows, *sat, t0, {c.orbits, false}, g);
    // At 15 orbits a day one orbit lasts 96 minutes: 96 * 2.844 - 3 = 270.07, so i runs from 0 to
    // 270, which is 271 points. Half an orbit a day, or 20 orbits of 96 minutes, would exceed a
    // day and is cut to 1440 minutes: 4096 - 3 = 4093.
    EXPECT_EQ(int(steps(track).size()), c.points) << c.meanMotion << " " << c.orbits;
    EXPECT_TRUE(arrows.isEmpty());
  }
  // The first point is the sub-satellite point 3 steps (about 63 s at 1024) after t0.
  const auto sat = satellite(15);
  MapPath track, arrows;
  drawGroundTrack(track, arrows, *sat, t0, {1, false}, g);
  // One step is the time for one pixel at a rate of one degree a minute, held in days: 60 s /
  // 2.844 is about 21.1 s.
  const double step = (1.0 / 1440) / g.scale;
  EXPECT_NEAR(3 * step * 86400, 63.3, 0.1);
  const orbit::KeplerSolution k = orbit::solveKepler(sat->satKep, t0 + 3 * step);
  double lat = 0, lonWest = 0;
  // Uses the same time as solveKepler above; the true anomaly and the precession must belong to
  // one moment, or the expected point shifts along the orbit.
  orbit::getSubSatPointD(lat, lonWest, sat->satKep.epochDay, sat->satKep.epochRAAN, sat->satKep.epochArgPerigee,
                         sat->satKep.inclination, sat->satRAANPrecession, sat->perigeePrecession, t0 + 3 * step,
                         k.trueAnomaly);
  const MapPoint first = g.latLonToPoint(lat / kDeg, westToEastLongitude(lonWest / kDeg));
  EXPECT_EQ(track.elements()[0].op, MapPath::Op::Move);
  EXPECT_NEAR(track.elements()[0].p.x, first.x, 1e-9);
  EXPECT_NEAR(track.elements()[0].p.y, first.y, 1e-9);
}

TEST(GroundTrack, SeamCrossingStartsANewPieceWithAZeroLengthLine) {
  const MapGeometry g = MapGeometry::forWidth(2048);
  const auto sat = satellite(15);
  MapPath track, arrows;
  drawGroundTrack(track, arrows, *sat, 16000.5, {5, false}, g);
  const auto& e = track.elements();
  int jumps = 0;
  // Starts at 1 because each check looks back at the previous element, and the opening Move has
  // none.
  for (size_t i = 1; i < e.size(); ++i) {
    if (e[i].op == MapPath::Op::Move) {
      ++jumps;
      ASSERT_LT(i + 1, e.size());
      // a jump: the move, then a line of length 0 to the same point
      EXPECT_EQ(e[i + 1].op, MapPath::Op::Line);
      EXPECT_EQ(e[i + 1].p, e[i].p);
      // Crossing the seam moves x by nearly the whole 2048 width, while an ordinary step stays
      // under 100, so the two limits cannot be confused.
      EXPECT_GT(std::fabs(e[i].p.x - e[i - 1].p.x), 1000.0);
    } else if (e[i].op == MapPath::Op::Line && e[i - 1].op != MapPath::Op::Move) {
      EXPECT_LT(std::fabs(e[i].p.x - e[i - 1].p.x), 100.0);
    }
  }
  // In 96 minutes the satellite gains 360 degrees less about 24 of Earth rotation. Five orbits
  // give about 1680 degrees, or 4.67 turns of the map.
  EXPECT_GE(jumps, 4);  // five orbits cross the seam at least four times
}

TEST(GroundTrack, ArrowsTipOnEverySixtiethPointPlusTwoInsideAGap) {
  const MapGeometry g = MapGeometry::forWidth(1024);
  const auto sat = satellite(15);
  MapPath plain, none, track, arrows;
  // The same orbit is drawn without arrows first: its points stay whole and tell where the gaps
  // and tips of the second drawing must be.
  drawGroundTrack(plain, none, *sat, 16000.5, {1, false}, g);
  drawGroundTrack(track, arrows, *sat, 16000.5, {1, true}, g);
  const auto p = steps(plain);
  const auto t = steps(track);
  ASSERT_EQ(p.size(), t.size());
  std::vector<MapPoint> tips;
  for (const auto& e : arrows.elements())
    if (e.op == MapPath::Op::Close) tips.push_back({});
  int expected = 0;
  size_t head = 0;
  // Index 59 is the 60th point. The bound keeps all six points of a gap inside the track: with 271
  // points the candidates are 59, 119, 179 and 239, and one may fall on the seam and still leave
  // three.
  for (size_t i = 59; i + 5 < p.size(); i += 60) {
    if (p[i].op == MapPath::Op::Move) continue;  // a seam jump there sets no arrow
    ++expected;
    for (size_t k = i; k < i + 6; ++k) EXPECT_EQ(t[k].op, MapPath::Op::Move) << k;  // points 60..65 moved
    // The head's tip (4th point of its outline) is point 62, its direction from point 61.
    const auto& a = arrows.elements();
    ASSERT_LT(head + 5, a.size());
    EXPECT_NEAR(a[head + 3].p.x, p[i + 2].p.x, 1e-6);
    EXPECT_NEAR(a[head + 3].p.y, p[i + 2].p.y, 1e-6);
    // A head takes six elements, so a skipped candidate must not advance this index; the next head
    // follows directly in the arrow path.
    head += 6;
  }
  EXPECT_EQ(int(tips.size()), expected);
  EXPECT_GE(expected, 3);
}

TEST(SatLabel, SitsAboveSouthernAndBelowNorthernPoints) {
  const MapSize s{40, 10};
  const ZMLabel south = makeSatLabel("AO-7", true, {100, 200}, s, -5, 1024, 2.0);
  // The text is centred on the point, 100 - 40 / 2 = 80. With y growing upwards, its lower edge is
  // 3 above the point.
  EXPECT_EQ(south.point, (MapPoint{80, 203}));
  EXPECT_EQ(south.dropShadowOffsetSize, (MapSize{-2, 2}));
  EXPECT_EQ(south.color, 3);
  EXPECT_TRUE(south.mainSat);
  EXPECT_DOUBLE_EQ(south.dropShadowRadius, 1.5);
  const ZMLabel north = makeSatLabel("FO-29", false, {900, 200}, s, 5, 1024, 2.0);
  // Here the height counts too: 200 - 10 - 2.5 = 187.5, so the upper edge ends 2.5 below the
  // point.
  EXPECT_EQ(north.point, (MapPoint{880, 187.5}));
  EXPECT_EQ(north.dropShadowOffsetSize, (MapSize{2, -2}));
  EXPECT_EQ(north.color, 0);
  EXPECT_FALSE(north.mainSat);
}

TEST(SiteCross, DeadSpotLineRunsToThePoleEdge) {
  const MapGeometry g = MapGeometry::forWidth(1024, 90);
  struct Case {
    int state;
    bool line;
    double endY;
  };
  for (const Case& c : {Case{2, true, 512}, Case{1, true, 0}, Case{0, false, 0}, Case{3, false, 0}}) {
    MapPath p;
    // This stray element must vanish: the count of 4 or 6 and the first point below hold only if
    // the path is emptied before the cross is drawn.
    p.moveTo({1, 1});
    EXPECT_EQ(constructSiteCross(p, c.state, 40 * kDeg, 90 * kDeg, g), c.line);
    // The site went in as 90 degrees West in radians; here it is -90 degrees East. The map is
    // centred on it, hence x = 512.
    const MapPoint q = g.latLonToPoint(40, -90);
    EXPECT_NEAR(q.x, 512, 1e-9);
    ASSERT_EQ(p.elements().size(), c.line ? 6u : 4u);
    EXPECT_EQ(p.elements()[0].p, (MapPoint{q.x - 5, q.y}));
    if (c.line) {
      // The line starts 10 from the centre, clear of the cross arm of 5, and goes up for state 2
      // and down for state 1.
      EXPECT_EQ(p.elements()[4].p, (MapPoint{q.x, c.state == 2 ? q.y + 10 : q.y - 10}));
      EXPECT_DOUBLE_EQ(p.elements()[5].p.y, c.endY);
    }
  }
}

GreatCircleEnds ends(double siteLat, double siteLonWest, double subLat, double subLonWest) {
  // Degrees and radians are stored side by side and nothing ties them together, so both must be
  // set from the same value.
  GreatCircleEnds e;
  e.siteLatDegs = siteLat;
  e.siteLongDegs = siteLonWest;
  e.siteLatRads = siteLat * kDeg;
  e.siteLongRads = siteLonWest * kDeg;
  e.subLatDegs = subLat;
  e.subLongDegs = subLonWest;
  e.subLatRads = subLat * kDeg;
  e.subLongRads = subLonWest * kDeg;
  return e;
}

TEST(GreatCircle, PointCountFollowsTheDistance) {
  // Along the equator the distance in radians is the longitude difference.
  const auto half = greatCircleSegments(ends(0, 10, 0, 10 + 0.5 / kDeg));
  // There are 40 steps to the radian: 0.5 gives 20 steps and 21 points. For 0.05 that rule would
  // give only 2 steps, yet 4 points are expected.
  ASSERT_EQ(half.size(), 21u);
  const auto small = greatCircleSegments(ends(0, 10, 0, 10 + 0.05 / kDeg));
  EXPECT_EQ(small.size(), 4u);
  // Equal ends have no distance to divide, and the result is an empty list instead of two equal
  // points.
  EXPECT_TRUE(greatCircleSegments(ends(10, 20, 10, 20)).empty());
  // Ends East positive; each intermediate point k/N of the way along.
  EXPECT_DOUBLE_EQ(half.front().longitude, -10);
  EXPECT_NEAR(half[10].longitude, -(10 + 0.25 / kDeg), 1e-9);
  EXPECT_NEAR(half[10].latitude, 0, 1e-9);
}

TEST(GreatCircle, IntermediatePointsLieOnTheGreatCircle) {
  const auto seg = greatCircleSegments(ends(52, 1, -10, 300));  // London to a point east of it
  const double d = std::acos(std::sin(52 * kDeg) * std::sin(-10 * kDeg) +
                             std::cos(52 * kDeg) * std::cos(-10 * kDeg) * std::cos((1 - 300) * kDeg));
  const int n = int(seg.size()) - 1;
  // The distance is about 1.413 radians, so 40 * d = 56.5 is cut to 56 steps. The loop below
  // divides by n, so a wrong count ends the test here.
  ASSERT_EQ(n, int(40 * d));
  EXPECT_DOUBLE_EQ(seg.back().longitude, 60);
  for (int k = 1; k < n; ++k) {
    const double lat = seg[k].latitude * kDeg, lon = seg[k].longitude * kDeg;
    // The site's 1 degree West becomes -1 to match the East positive points. Point k must lie k/n
    // of the whole distance away from the site.
    const double fromSite = std::acos(std::sin(52 * kDeg) * std::sin(lat) +
                                      std::cos(52 * kDeg) * std::cos(lat) * std::cos(-1 * kDeg - lon));
    EXPECT_NEAR(fromSite, d * k / n, 1e-9) << k;
  }
}

TEST(GreatCircle, DrawSegmentsBreaksAtTheSeamAndLogsMissingInput) {
  const MapGeometry g = MapGeometry::forWidth(1024);
  std::vector<greatCircleSegment> s{{170, 0}, {179, 1}, {-179, 2}, {-170, 3}};
  MapPath p;
  drawSegments(s, &p, g, 1024);
  const auto& e = p.elements();
  // Four points give four elements: the seam turns a Line into a Move without the extra
  // zero-length line that the ground track adds.
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].op, MapPath::Op::Move);
  EXPECT_EQ(e[1].op, MapPath::Op::Line);
  EXPECT_EQ(e[2].op, MapPath::Op::Move);
  EXPECT_EQ(e[3].op, MapPath::Op::Line);

  test::LogCapture log;
  drawSegments({}, &p, g, 1024);
  drawSegments(s, nullptr, g, 1024);
  EXPECT_TRUE(log.contains("drawSegments:No segments"));
  EXPECT_TRUE(log.contains("drawSegments:No bezierPath"));
  // Both failing calls return after logging; the empty list leaves the earlier drawing in the path
  // instead of clearing it.
  EXPECT_EQ(p.elements().size(), 4u);
}

}  // namespace
}  // namespace zm
