// The pass chart: styles, grid, outlines and labels, and the drawn chart.

#include "maps/PassChart.h"
#include "maps/ui/horizon_view.h"

#include "platform/dispatch.h"
#include "tests/maps/FakeMapSource.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

namespace zm {
namespace {

TEST(PassChart, StyleFollowsMaximumElevationOfActivePasses) {
  struct Case {
    bool active;
    double maxE;
    PassStyleKind kind;
    double width;
    int color;
  };
  // Upper limits belong to the lower band: 30 is still Gray and 30.1 turns Blue, 60 is still Blue
  // and 60.1 turns Orange. An active pass at exactly 0 and an inactive pass at 80 both come out
  // LightGray, so the active flag outranks the elevation.
  const Case cases[] = {
      {true, 0, PassStyleKind::LightGray, 1.0, 0},  {true, 0.1, PassStyleKind::Gray, 1.5, 1},
      {true, 30, PassStyleKind::Gray, 1.5, 1},      {true, 30.1, PassStyleKind::Blue, 1.5, 2},
      {true, 60, PassStyleKind::Blue, 1.5, 2},      {true, 60.1, PassStyleKind::Orange, 1.5, 3},
      {false, 80, PassStyleKind::LightGray, 1.0, 0},
  };
  for (const Case& c : cases) {
    const PassStyle s = passStyle(c.active, c.maxE);
    EXPECT_EQ(s.kind, c.kind) << c.maxE;
    EXPECT_EQ(s.lineWidth, c.width) << c.maxE;
    EXPECT_EQ(s.labelColor, c.color) << c.maxE;
  }
}

TEST(PassChart, GridHasTimeLabelsEveryHalfHourAndTheMinimumElevationLine) {
  const PassChartGrid g = buildPassChartGrid({0, 0, 2400, 180}, 10);
  // Thirty minutes span 150 units, so the 2400 wide chart covers 480 minutes and holds labels 000
  // to 450; the right edge gets none.
  ASSERT_EQ(g.grid_labels.size(), 16u);
  for (size_t i = 0; i < g.grid_labels.size(); ++i) {
    EXPECT_EQ(g.grid_labels[i].name, QStringLiteral("%1").arg(int(i) * 30, 3, 10, QLatin1Char('0')));
    EXPECT_EQ(g.grid_labels[i].point, (MapPoint{i * 150.0 + 2, 164}));
    EXPECT_EQ(g.grid_labels[i].color, 1);
  }
  EXPECT_EQ(g.grid_labels.front().name, "000");
  EXPECT_EQ(g.grid_labels.back().name, "450");
  // 180 units stand for 90 degrees, two per degree, so a minimum elevation of 10 lies at y 20.
  EXPECT_DOUBLE_EQ(g.minElevGrid.elements()[0].p.y, 20);
  EXPECT_EQ(g.tenDegreeGrid.elements().size(), 2u * 10);
  EXPECT_EQ(g.thirtyDegreeGrid.elements().size(), 2u * 4);
  // Each grid line takes two elements. The counts fit grids that don't repeat each other: 480
  // minutes hold 48 ten-minute marks, less 16 half hours leaves 32, and 96 five-minute marks less
  // those 48 leaves 48.
  EXPECT_EQ(g.tenMinuteGrid.elements().size(), 2u * 32);
  EXPECT_EQ(g.fiveMinuteGrid.elements().size(), 2u * 48);
  EXPECT_DOUBLE_EQ(g.fiveMinuteGrid.elements()[1].p.y, 5);
  EXPECT_DOUBLE_EQ(g.tenDegreeGrid.lineWidth, 0.3);
}

TEST(PassChart, OutlineAndLabelOfOnePass) {
  const MapRect area{1, 1, 898, 178};
  MapPath p;
  // One elevation gives no shape to fill: the call returns false and the path stays empty.
  EXPECT_FALSE(buildPassOutline(p, {42}, 600, area));
  EXPECT_TRUE(p.isEmpty());
  ASSERT_TRUE(buildPassOutline(p, {0, 45, 90, 30}, 600, area));
  const auto& e = p.elements();
  ASSERT_EQ(e.size(), 7u);  // move, four points, down to the base, close
  // Twelve seconds make one unit, so 600 seconds give 50, plus the area's left edge 1. Each
  // further sample moves one unit right, and 90 degrees reaches the top at 1 + 178 = 179.
  EXPECT_EQ(e[0].p, (MapPoint{51, 1}));
  EXPECT_EQ(e[3].p, (MapPoint{53, 179}));
  EXPECT_EQ(e[5].p, (MapPoint{54, 1}));
  EXPECT_EQ(e[6].op, MapPath::Op::Close);

  const ZMLabel high = passLabel("ISS", 3, 1200, 85, 20, area);
  // The 10 taken off is half the label width of 20, which centres the label. Unlimited, 85 degrees
  // would put it at about y 169, so the limit of 153 applies.
  EXPECT_EQ(high.point, (MapPoint{1200 / 12.0 + 1 - 10, 179 - 26}));  // never above 26 below the top
  const ZMLabel low = passLabel("ISS", 1, 1200, 20, 20, area);
  EXPECT_DOUBLE_EQ(low.point.y, 1 + 20 * 178 / 90.0);
}

TEST(PassChart, ChartDrawsActivePassesInTheirStyle) {
  test::TempHome home;
  // The view is given the address of this source, so the source is declared first and destroyed
  // after it.
  test::FakeMapSource source;
  source.site.setMinimumElevation(10);
  auto blue = test::standingSatellite("BLUE", 10, 10, 500);
  blue->satActivePass = true;
  blue->maxElevation = 45;
  blue->secondsToAOS = 1200;  // x = 101
  blue->secondsToMAXE = 1800;
  ElevationProfile profile;
  // The peak of 45 sits at sample 50, which is 600 seconds after the start at 12 seconds a sample
  // and so agrees with secondsToMAXE.
  for (int i = 0; i < 100; ++i) profile.push_back(45 - std::abs(i - 50) * 45 / 50);
  blue->setPassElevs(profile);
  auto single = test::standingSatellite("ONE", 10, 10, 500);
  single->setPassElevs({30});
  source.tracked = {blue, single};

  horizon_view view(&source);
  view.resize(600, 180);
  QImage image(view.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);  // over white, no window background
  EXPECT_DOUBLE_EQ(view.minElevDegs(), 10);
  // Inside the pass (10 degrees up, half-way): blue fill over white.
  const QColor inside = image.pixelColor(101 + 50, 180 - 1 - 20);
  // White has equal red and blue, so the margin of 60 can only come from a blue fill.
  EXPECT_GT(inside.blue(), inside.red() + 60);
  // Where no pass is: white.
  EXPECT_EQ(image.pixelColor(402, 90), QColor(Qt::white));

  int names = 0;
  for (const ZMLabel& l : view.lastLabels()) {
    if (l.name == "BLUE") {
      ++names;
      EXPECT_EQ(l.color, 2);
    }
    EXPECT_NE(l.name, "ONE");  // a single value draws nothing
  }
  // Exactly one label is expected, so a missing label and a repeated one both fail.
  EXPECT_EQ(names, 1);

  // Posted from elsewhere, the update arrives on the main queue.
  view.updateHorizon();
  // A lower bound, so other work waiting on the queue doesn't fail the test.
  EXPECT_GE(mainQueue().pump(), 1);
}

}  // namespace
}  // namespace zm
