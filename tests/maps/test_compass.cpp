// The bearing compass: clicks, pointers, readout and font size.

#include "maps/MapTitle.h"
#include "maps/ui/BWCompassView.h"

#include "platform/dispatch.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace zm {
namespace {

// sendEvent delivers the press synchronously, so the view has handled it when this returns. No
// release follows.
void click(QWidget* w, QPointF at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
}

QImage draw(BWCompassView& view) {
  // Rendering leaves out the window background, so untouched pixels stay black and the colour
  // counts see just what the view paints.
  QImage image(view.size(), QImage::Format_RGB32);
  image.fill(Qt::black);
  view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);  // no window background
  return image;
}

// QRect's right() and bottom() are the last pixels inside, hence <=: a 9 by 55 area tests 495
// pixels. The area must lie within the image.
int count(const QImage& image, const std::function<bool(QColor)>& test, QRect area) {
  int n = 0;
  for (int x = area.left(); x <= area.right(); ++x)
    for (int y = area.top(); y <= area.bottom(); ++y) n += test(image.pixelColor(x, y));
  return n;
}

// The centre is (100, 100) and y grows downwards, so (100, 40) is north, reported as 360 and not
// 0. (160, 40) is 60 right and 60 up, hence 45.
TEST(Compass, ClicksSendTheBearingUnderTheMouse) {
  BWCompassView view;
  view.resize(200, 200);
  std::vector<double> sent;
  const std::pair<QPointF, double> cases[] = {
      {{100, 40}, 360}, {{160, 100}, 90}, {{100, 160}, 180}, {{40, 100}, 270}, {{160, 40}, 45}};
  click(&view, {100, 40});  // without a controller that answers, nothing is sent
  EXPECT_TRUE(sent.empty());
  view.setCompassBeam([&](double b) { sent.push_back(b); });
  for (const auto& [at, bearing] : cases) {
    sent.clear();
    click(&view, at);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], bearing);
  }
  // Pumps the main queue before drawing so that anything a click posted there takes effect. The
  // last case clicked, 45, is the bearing the readout must show.
  mainQueue().pump();
  draw(view);
  EXPECT_EQ(view.readoutText(), QString::fromUtf8("45°/-1° 0 km"));  // the click shows itself first
  EXPECT_EQ(view.titleText(), "Bearing");
}

// The first coordinate counts as north and the second as east, so {0, 1} is 90 and {0, -1} is 270.
TEST(Compass, BearingOfPointPairs) {
  EXPECT_FLOAT_EQ(BWCompassView::pointPairToBearingDegrees({0, 0}, {1, 0}), 360);
  EXPECT_FLOAT_EQ(BWCompassView::pointPairToBearingDegrees({0, 0}, {0, 1}), 90);
  EXPECT_FLOAT_EQ(BWCompassView::pointPairToBearingDegrees({0, 0}, {0, -1}), 270);
  EXPECT_FLOAT_EQ(BWCompassView::pointPairToBearingDegrees({0, 0}, {-1, 0}), 180);
}

TEST(Compass, FontSizeFollowsTheRadius) {
  // The pairs straddle each limit: the size grows only above 25, 50, 100 and 200, so exactly 200
  // still gives 14.
  const std::pair<double, int> cases[] = {{201, 16}, {200, 14}, {101, 14}, {100, 12}, {51, 12}, {50, 11}, {26, 11}, {25, 10}};
  for (auto [r, size] : cases) EXPECT_EQ(BWCompassView::fontSizeForRadius(r), size) << r;
  // 600 x 400 points: R = 200, 14 point.
  BWCompassView view;
  // The shorter side sets the radius; half the width, 300, would give 16 point.
  view.resize(600, 400);
  QLabel text;
  view.setOutlets({&text, nullptr, nullptr, nullptr});
  draw(view);
  EXPECT_EQ(text.font().pointSize(), 14);
}

TEST(Compass, PointersForTargetAndRotor) {
  BWCompassView view;
  view.resize(200, 200);
  const auto white = [](QColor c) { return c.red() > 230 && c.green() > 230 && c.blue() > 230; };
  const auto green = [](QColor c) { return c.green() > 200 && c.red() < 80 && c.blue() < 80; };
  // Strips along the two pointers: x 96 to 104, y 30 to 84 for north, and x 115 to 169, y 96 to
  // 104 for east. Both stop short of the centre, so anything drawn there is not counted.
  const QRect northSpoke(96, 30, 9, 55), eastSpoke(115, 96, 55, 9);

  view.displayHUDCompass(0, 0, 1234, "W1AW");
  QImage image = draw(view);
  EXPECT_GT(count(image, white, northSpoke), 50);
  EXPECT_EQ(count(image, green, eastSpoke), 0);  // no rotor
  EXPECT_EQ(view.readoutText(), QString::fromUtf8("0°/0° 1234 km"));
  EXPECT_EQ(view.titleText(), "W1AW");

  view.displayHUDCompass(0, 90, 0, "");  // overhead: no target pointer
  view.displayHUDRotor(90, 0);
  image = draw(view);
  EXPECT_EQ(count(image, white, northSpoke), 0);
  EXPECT_GT(count(image, green, eastSpoke), 50);

  // The rotor pointer was visible in the previous image, so this checks that it is taken away
  // again.
  view.displayHUDRotor(BWCompassView::kNoRotor, 0);
  image = draw(view);
  EXPECT_EQ(count(image, green, eastSpoke), 0);
}

TEST(MapTitle, GatewayScreenshotTitle) {
  const QDateTime t(QDate(2024, 5, 6), QTime(7, 8, 9));
  EXPECT_EQ(mapTitleText(t, nullptr), "Zelmora 20240506_070809");
  MapTitleGateway g{"ISS", 42, true, ""};
  EXPECT_EQ(mapTitleText(t, &g), "Zelmora 20240506_070809 ISS, MaxE: 42.0 deg, visible");
  // The time to AOS is appended only while `aos` is false; with it true the title ends at
  // "visible".
  g.aos = false;
  g.timeToAOS = "00:12:30";
  EXPECT_EQ(mapTitleText(t, &g), "Zelmora 20240506_070809 ISS, MaxE: 42.0 deg, visible in 00:12:30");
}

}  // namespace
}  // namespace zm
