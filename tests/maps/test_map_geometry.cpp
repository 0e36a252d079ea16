// Map records, the arrowhead outline and the map projection.

#include "maps/ArrowPath.h"
#include "maps/MapGeometry.h"
#include "maps/MapRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace zm {
namespace {

// Checks the small building blocks of the map: the arrowhead outline, the records that are
// archived or sorted, the projection from degrees to map points, and the path class itself. The
// projection has its origin at the south-west corner with y growing northwards, and the site's
// West longitude shifts the map so that the site sits in the middle. The arrow test reduces a path
// to its Move and Line points and compares them with corners worked out by hand; other tests read
// path elements or results directly.
std::vector<MapPoint> points(const MapPath& p) {
  std::vector<MapPoint> out;
  for (const auto& e : p.elements())
    if (e.op == MapPath::Op::Move || e.op == MapPath::Op::Line) out.push_back(e.p);
  return out;
}

// The base point of the head comes twice, then one side corner, the tip and the other side corner.
struct ArrowCase {
  MapPoint from, to;
  std::vector<MapPoint> outline;  // p1 p1 p2 p3 p4
};

TEST(ArrowPath, OutlineIsTheHeadTurnedOntoTheLine) {
  const ArrowCase cases[] = {
      {{0, 0}, {20, 0}, {{12, 0}, {12, 0}, {12, 6}, {20, 0}, {12, -6}}},
      {{0, 0}, {0, 20}, {{0, 12}, {0, 12}, {-6, 12}, {0, 20}, {6, 12}}},
      {{0, 0}, {4, 0}, {{-4, 0}, {-4, 0}, {-4, 6}, {4, 0}, {-4, -6}}},  // shorter than its head
      {{10, 10}, {10, 30}, {{10, 22}, {10, 22}, {4, 22}, {10, 30}, {16, 22}}},
  };
  for (const auto& c : cases) {
    // The head is 12 wide and 8 long. For a line from 0 to 20 along x, the base lies at 20 - 8 =
    // 12 and the corners 6 to each side. Along y, the corner (12, 6) turns to (-6, 12). A line of
    // 4 puts the base at -4, behind its start.
    const MapPath path = bezierPathWithArrowFromPoint(c.from, c.to, 0, 12, 8);
    const auto got = points(path);
    ASSERT_EQ(got.size(), c.outline.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, c.outline[i].x, 1e-9) << i;
      EXPECT_NEAR(got[i].y, c.outline[i].y, 1e-9) << i;
    }
    ASSERT_FALSE(path.elements().empty());
    EXPECT_EQ(path.elements().back().op, MapPath::Op::Close);
  }
}

TEST(ArrowPath, ZeroLengthGivesNoOutline) {
  // Without length there is no direction to turn the head to, so nothing at all is added, not even
  // a Close.
  EXPECT_TRUE(bezierPathWithArrowFromPoint({3, 3}, {3, 3}, 0, 12, 8).isEmpty());
}

TEST(MapRecords, GreatCircleSegmentArchivesBitForBit) {
  const greatCircleSegment fresh;
  EXPECT_EQ(fresh.longitude, 0.0);
  EXPECT_EQ(fresh.latitude, 0.0);

  greatCircleSegment s;
  s.longitude = -122.41941550000001;
  // The next double above 37.7749 differs only in its last bit, so storing the number through a
  // shortened decimal text would show.
  s.latitude = std::nextafter(37.7749, 100.0);
  const QByteArray data = encodeObjectToData(QVariant::fromValue(s.encode()));
  ASSERT_FALSE(data.isEmpty());
  const QVariant decoded = decodeObjectFromData(data, {QStringLiteral("greatCircleSegment")});
  ASSERT_TRUE(decoded.canConvert<KeyedObject>());
  const auto back = greatCircleSegment::decode(decoded.value<KeyedObject>());
  ASSERT_TRUE(back.has_value());
  // Comparing bytes is stricter than comparing values: 0.0 and -0.0 are equal as numbers but not
  // here.
  EXPECT_EQ(std::memcmp(&back->longitude, &s.longitude, sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(&back->latitude, &s.latitude, sizeof(double)), 0);

  // A record lacking a field is refused as a whole; it does not come back with latitude 0, which
  // would be a real place on the equator.
  KeyedObject missing = s.encode();
  missing.fields.remove(QStringLiteral("latitude"));
  EXPECT_FALSE(greatCircleSegment::decode(missing).has_value());
}

TEST(MapRecords, GridSquareAndFootprintPoint) {
  const GridSquare square(40.0, -76.0, QStringLiteral("FN20"), QStringLiteral("home"));
  // The constructor leaves the rectangle empty, since it is given no map geometry to work it out
  // with.
  EXPECT_EQ(square.gridRect, MapRect{});
  EXPECT_EQ(square.gridSquareName, "FN20");
  EXPECT_EQ(square.description, "home");

  const double nan = std::numeric_limits<double>::quiet_NaN();
  const FootprintPoint a{{1, 0}}, b{{2, 0}}, n{{nan, 0}};
  EXPECT_EQ(a.sortByX(b), -1);
  EXPECT_EQ(b.sortByX(a), 1);
  EXPECT_EQ(a.sortByX(a), 0);
  // NaN is neither less nor greater than a number, so both directions give 0.
  EXPECT_EQ(n.sortByX(a), 0);
  EXPECT_EQ(a.sortByX(n), 0);
}

TEST(MapGeometry, LatLonToPointWrapsOnceAtTheWidth) {
  MapGeometry g = MapGeometry::forWidth(1024);
  EXPECT_DOUBLE_EQ(g.latLonToPoint(-90, -180).x, 0.0);
  EXPECT_DOUBLE_EQ(g.latLonToPoint(-90, -180).y, 0.0);
  EXPECT_DOUBLE_EQ(g.latLonToPoint(90, 180).x, 1024.0);  // the right edge, not wrapped
  EXPECT_DOUBLE_EQ(g.latLonToPoint(90, 180).y, 512.0);

  g = MapGeometry::forWidth(1024, 90);  // the site at 90 degrees West
  // Longitude 100 lies 100 + 180 + 90 = 370 degrees from the left edge; one turn is taken off and
  // 10 remain.
  EXPECT_NEAR(g.latLonToPoint(0, 100).x, 10 * g.scale, 1e-9);
  EXPECT_NEAR(g.latLonToPoint(0, -90).x, 512.0, 1e-9);  // the site's meridian in the middle
}

TEST(MapGeometry, GridRectIsTwoByOneDegreeEvenAcrossTheSeam) {
  const MapGeometry g = MapGeometry::forWidth(2048, 90);
  const MapRect r = g.latLonToGridRect(10, 20);
  EXPECT_NEAR(r.width, 2 * g.scale, 1e-9);
  EXPECT_NEAR(r.height, g.scale, 1e-9);
  // The square whose east edge is just across the seam gets the width between the wrapped corners.
  const MapRect seam = g.latLonToGridRect(0, 89);
  // The west edge at 89 lands on 359 degrees and the east edge at 91 wraps to 1. The width is the
  // distance between those two, 358 degrees, and not the 2 degrees of the square.
  EXPECT_NEAR(seam.x, 2048 - g.scale, 1e-9);
  EXPECT_NEAR(seam.width, 2048 - 2 * g.scale, 1e-9);
}

TEST(MapGeometry, WestToEastLongitude) {
  // The sign is flipped, and a turn is added only below -180: 181 becomes -181 and then 179, while
  // 180 stays at -180.
  const std::pair<double, double> cases[] = {{0, -0.0}, {90, -90}, {180, -180}, {181, 179}, {270, 90}, {359, 1}, {-45, 45}};
  for (auto [west, east] : cases) EXPECT_DOUBLE_EQ(westToEastLongitude(west), east) << west;
}

TEST(MapGeometry, CrossAndCircle) {
  MapPath p;
  drawCross(p, 5, {10, 20});
  drawCircle(p, 4, {10, 20});
  const auto& e = p.elements();
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0].op, MapPath::Op::Move);
  EXPECT_EQ(e[0].p, (MapPoint{5, 20}));
  EXPECT_EQ(e[1].p, (MapPoint{15, 20}));
  EXPECT_EQ(e[2].p, (MapPoint{10, 15}));
  EXPECT_EQ(e[3].p, (MapPoint{10, 25}));
  EXPECT_EQ(e[4].rect, (MapRect{6, 16, 8, 8}));
  // Five elements are stored but ten are counted: four for the cross and six for the one circle.
  EXPECT_EQ(p.elementCount(), 10);
}

TEST(MapPath, NonZeroContainsTakesOpenPiecesAsClosed) {
  MapPath p;
  p.moveTo({0, 0});
  p.lineTo({10, 0});
  p.lineTo({10, 10});
  p.lineTo({0, 10});  // left open
  EXPECT_TRUE(p.contains({5, 5}));
  EXPECT_FALSE(p.contains({15, 5}));
  // A second square wound the same way inside the first still counts as inside (non-zero rule).
  p.moveTo({2, 2});
  p.lineTo({4, 2});
  p.lineTo({4, 4});
  p.lineTo({2, 4});
  // Both squares wind around this point, giving a count of 2. An even-odd rule would call it
  // outside.
  EXPECT_TRUE(p.contains({3, 3}));
}

}  // namespace
}  // namespace zm
