// Composite-time layers: rebuild decision, graticules, boundaries, country labels, grid squares.

#include "maps/MapComposite.h"

#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zm {
namespace {

// Longest horizontal step drawn with a line.
double longestLine(const MapPath& p) {
  double longest = 0;
  MapPoint previous{};
  for (const auto& e : p.elements()) {
    if (e.op == MapPath::Op::Line) longest = std::max(longest, std::fabs(e.p.x - previous.x));
    // Moves update this too: the jump of a Move is not measured, but the next line starts from
    // where it landed.
    previous = e.p;
  }
  return longest;
}

int count(const MapPath& p, MapPath::Op op) {
  int n = 0;
  // The comparison counts as 1 or 0, so no branch is needed.
  for (const auto& e : p.elements()) n += e.op == op;
  return n;
}

TEST(MapComposite, RebuildsOnlyWhenTheSiteMovesMoreThan15Degrees) {
  double focus = 0;
  // From 0 to 10 is under the limit, so only the lack of a composite forces this rebuild.
  EXPECT_TRUE(mapNeedsRebuilding(10, focus, false));  // no composite yet
  EXPECT_EQ(focus, 10);
  EXPECT_FALSE(mapNeedsRebuilding(24, focus, true));
  // A refusal leaves the focus alone. Small moves therefore add up: 24 is 14 away from 10 and 26
  // is 16 away, though only 2 apart.
  EXPECT_EQ(focus, 10);
  EXPECT_TRUE(mapNeedsRebuilding(26, focus, true));
  EXPECT_EQ(focus, 26);
  focus = 359;
  EXPECT_TRUE(mapNeedsRebuilding(1, focus, true));  // 359 to 1 counts as 358
  // The focus is 1 after the line above, so 270 is 269 away.
  EXPECT_TRUE(mapNeedsRebuilding(-90, focus, true));  // West -90 is 270
  EXPECT_EQ(focus, 270);
}

TEST(MapComposite, GridsWrapTheirMeridiansAtTheSeam) {
  MapGeometry g = MapGeometry::forWidth(1024, 90);
  MapPath field, latLon;
  field.moveTo({1, 1});  // emptied first
  constructGridsOnPaths(field, latLon, g, 1024);
  // One Move starts each line. Fields are 20 by 10 degrees: 17 parallels between the poles and 18
  // meridians. The other grid has a line each 30 degrees: 5 parallels and 12 meridians.
  EXPECT_EQ(count(field, MapPath::Op::Move), 17 + 18);
  EXPECT_EQ(count(latLon, MapPath::Op::Move), 5 + 12);
  EXPECT_DOUBLE_EQ(field.lineWidth, 0.33);
  for (const auto& e : latLon.elements()) {
    EXPECT_GE(e.p.x, 0.0);
    EXPECT_LE(e.p.x, 1024.0);
  }
  // The meridian of longitude 0 (i = 180) lies 90 degrees right of the middle... wrapped: x = 270 * scale.
  bool found = false;
  for (const auto& e : latLon.elements())
    if (e.op == MapPath::Op::Move && std::fabs(e.p.x - 270 * g.scale) < 1e-9 && e.p.y == 0) found = true;
  EXPECT_TRUE(found);
}

TEST(MapComposite, BoundaryCrossingTheSeamIsDrawnInTwoPieces) {
  const MapGeometry g = MapGeometry::forWidth(1024, 0);
  CountryBoundaries b{{{170, 10}, {179, 10}, {-179, 11}, {-170, 12}}, {{0, 0}, {1, 1}}};
  MapPath p;
  constructCountryBoundaries(p, b, g, 1024);
  // The first line becomes Move, Line, Move, Line and the second Move, Line, which makes three of
  // each.
  EXPECT_EQ(count(p, MapPath::Op::Move), 3);  // two starts and the seam
  EXPECT_EQ(count(p, MapPath::Op::Line), 3);
  // The longest real step is 9 degrees, about 26 pixels. Joining 179 to -179 would draw a line of
  // 358 degrees, about 1018 pixels.
  EXPECT_LT(longestLine(p), 100.0);
}

TEST(MapComposite, LabelsAtTheSameAnchorAreStackedByThreeQuartersOfTheirHeight) {
  const MapGeometry g = MapGeometry::forWidth(2048);
  std::vector<country> list(3);
  list[0].country = "Bravo";
  list[0].latitude = 10;
  list[0].longitude = 10;
  list[1].country = "Alpha";
  list[1].latitude = 10;
  list[1].longitude = 10;
  list[2].country = "";  // never placed
  list[2].labelRect = {1, 2, 3, 4};
  // A fixed text size replaces real font metrics: five letters give 50 by 12, so the expected
  // positions do not depend on installed fonts.
  arrangeCountryLabels(list, g, [](const QString& t) { return MapSize{10.0 * t.size(), 12}; });
  ASSERT_EQ(list.size(), 3u);
  const country* alpha = nullptr;
  const country* bravo = nullptr;
  // The call sorts the list, so entries are found again by name and not by their old index.
  for (const auto& c : list) {
    if (c.country == "Alpha") alpha = &c;
    if (c.country == "Bravo") bravo = &c;
    if (c.country.isEmpty()) {
      EXPECT_EQ(c.labelRect, (MapRect{1, 2, 3, 4}));
    }
  }
  ASSERT_TRUE(alpha && bravo);
  const MapPoint anchor = g.latLonToPoint(10, 10);
  EXPECT_EQ(bravo->countryPoint, anchor);
  // Both start at the anchor's middle; the later one in the sorted list moves up by 0.75 * 12.
  const double base = anchor.y - 6;
  // The two share one anchor and the test does not fix which is sorted first; the lower and the
  // higher label are compared instead.
  EXPECT_DOUBLE_EQ(std::min(alpha->labelRect.y, bravo->labelRect.y), base);
  EXPECT_DOUBLE_EQ(std::max(alpha->labelRect.y, bravo->labelRect.y), base + 9);
  // Half of the 50 wide text lies left of the anchor; moving up to avoid the other label does not
  // change x.
  EXPECT_DOUBLE_EQ(bravo->labelRect.x, anchor.x - 25);
}

TEST(MapComposite, GridSquaresAreAddedOnceWithTheirCorner) {
  const MapGeometry g = MapGeometry::forWidth(4096);
  GridSquareDictionary d;
  addGridSquareToDictionaryEnclosingLatitude(d, 40.5, -75.3, g);
  // Squares start at even longitudes and whole latitudes: -75.3 and -74.1 both fall to -76, and
  // 40.5 and 40.9 to 40, so the name is the same.
  addGridSquareToDictionaryEnclosingLatitude(d, 40.9, -74.1, g);  // same square
  addGridSquareToDictionaryEnclosingLatitude(d, -33.9, 151.2, g);
  ASSERT_EQ(d.size(), 2u);
  const GridSquare& fn = d.at("FN20");
  EXPECT_DOUBLE_EQ(fn.latitude, 40.0);
  EXPECT_DOUBLE_EQ(fn.longitude, -76.0);
  EXPECT_EQ(fn.description, "");
  EXPECT_EQ(fn.gridRect, g.latLonToGridRect(40, -76));
  EXPECT_TRUE(d.count("QF56"));

  test::LogCapture log;
  // A latitude that is not a number yields no locator; the call logs it and must not add an entry
  // under an empty name.
  addGridSquareToDictionaryEnclosingLatitude(d, std::nan(""), 0, g);
  EXPECT_TRUE(log.contains("addGridSquareToDictionaryEnclosingLatitude:empty grid for lat:[nan] lon:[0.000000]"));
  EXPECT_EQ(d.size(), 2u);
}

TEST(MapComposite, GridLabelPlacementByWidth) {
  const MapRect r{100, 50, 40, 20};
  const MapSize s{30, 10};
  EXPECT_EQ(gridSquareLabelPosition(r, s, 1024), (MapPoint{102, 50}));
  EXPECT_EQ(gridSquareLabelPosition(r, s, 2048), (MapPoint{102, 50}));
  // From this width on the text has 5 free on each side, (40 - 30) / 2, and is raised by 1, or by
  // 2 at the largest width. Smaller maps put it 2 from the left edge at the bottom.
  EXPECT_EQ(gridSquareLabelPosition(r, s, 4096), (MapPoint{105, 51}));
  EXPECT_EQ(gridSquareLabelPosition(r, s, 8192), (MapPoint{105, 52}));
}

TEST(MapComposite, FieldLabelsStandAtEachFieldsSouthWestSquare) {
  const MapGeometry g = MapGeometry::forWidth(1024);
  const auto labels = fieldLabelSquares(g);
  // There are 18 letters, A to R, in both directions, and J is number 9 counted from 0.
  ASSERT_EQ(labels.size(), 18u * 18u);
  EXPECT_EQ(labels.front().locator, "AA00");
  EXPECT_EQ(labels.front().rect, g.latLonToGridRect(-90, -180));
  EXPECT_EQ(labels.back().locator, "RR00");
  EXPECT_EQ(labels[9 * 18 + 9].locator, "JJ00");
}

TEST(MapComposite, SecondObserverCross) {
  const MapGeometry g = MapGeometry::forWidth(1024);
  MapPath p;
  p.moveTo({0, 0});
  // Takes radians with East positive longitude, unlike constructSiteCross, which takes West. The
  // earlier Move must be gone again, leaving the four elements of the cross.
  constructSecondObserver(p, 10 * M_PI / 180, 20 * M_PI / 180, g);
  ASSERT_EQ(p.elements().size(), 4u);
  const MapPoint c = g.latLonToPoint(10, 20);
  EXPECT_NEAR(p.elements()[0].p.x, c.x - 5, 1e-9);
  EXPECT_NEAR(p.elements()[3].p.y, c.y + 5, 1e-9);
}

}  // namespace
}  // namespace zm
