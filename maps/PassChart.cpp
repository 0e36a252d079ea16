/*
 * Lays out the pass chart: time runs to the right at 5 pixels a minute, and elevations 0 to 90
 * fill the height. Grid, outlines and labels each work out these scales for themselves, so a
 * change to one has to be made in all. Seconds become pixels by dividing by 12.
 */
#include "maps/PassChart.h"

#include <algorithm>

namespace zm {

PassStyle passStyle(bool activeAndEnabled, double maxElevation) {
  if (activeAndEnabled) {
    // The highest limit is tested first and limits are exclusive: exactly 60 is Blue, and 0 falls
    // through to LightGray.
    if (maxElevation > 60) return {PassStyleKind::Orange, 1.5, 3};
    if (maxElevation > 30) return {PassStyleKind::Blue, 1.5, 2};
    if (maxElevation > 0) return {PassStyleKind::Gray, 1.5, 1};
  }
  return {PassStyleKind::LightGray, 1.0, 0};
}

PassChartGrid buildPassChartGrid(const MapRect& b, double minElevDegs) {
  PassChartGrid g;
  const double yScale = b.height / 90.0;
  for (int e = 0; e <= 90; ++e) {
    const double y = e * yScale + b.y;
    if (e % 10 == 0) {
      g.tenDegreeGrid.moveTo({b.x, y});
      g.tenDegreeGrid.lineTo({b.x + b.width, y});
    }
    if (e % 30 == 0) {
      g.thirtyDegreeGrid.moveTo({b.x, y});
      g.thirtyDegreeGrid.lineTo({b.x + b.width, y});
    }
  }
  const double minY = minElevDegs * yScale + b.y;
  g.minElevGrid.moveTo({b.x, minY});
  g.minElevGrid.lineTo({b.x + b.width, minY});
  // Covers eight hours, 2400 pixels, whatever the width of b. Minute 90 stands at b.x + 450 with
  // the label "090". The 30-minute test comes first because those minutes also divide by 10.
  for (int m = 0; m < 480; m += 5) {
    const double x = b.x + 5 * m;
    if (m % 30 == 0) {
      g.thirtyMinuteGrid.moveTo({x, b.y});
      g.thirtyMinuteGrid.lineTo({x, b.y + b.height});
      ZMLabel label;
      label.color = 1;
      label.point = {x + 2, b.y + b.height - 16};
      label.name = QStringLiteral("%1").arg(m, 3, 10, QLatin1Char('0'));
      g.grid_labels.push_back(label);
    } else if (m % 10 == 0) {
      g.tenMinuteGrid.moveTo({x, b.y});
      g.tenMinuteGrid.lineTo({x, b.y + b.height});
    } else {
      g.fiveMinuteGrid.moveTo({x, b.y + 1});
      g.fiveMinuteGrid.lineTo({x, b.y + 5});
    }
  }
  for (MapPath* p : {&g.fiveMinuteGrid, &g.tenMinuteGrid, &g.thirtyMinuteGrid, &g.tenDegreeGrid,
                     &g.thirtyDegreeGrid, &g.minElevGrid})
    p->lineWidth = 0.3;
  return g;
}

// The path is not emptied, and fewer than two samples leave it untouched. Samples lie one pixel
// apart, which fits the time axis when they are 12 seconds apart.
bool buildPassOutline(MapPath& path, const ElevationProfile& elevations, double secondsToAOS, const MapRect& a) {
  if (elevations.size() < 2) return false;
  const double yScale = a.height / 90.0;
  const double x0 = a.x + secondsToAOS / 12.0;
  path.moveTo({x0, a.y});
  MapPoint last{};
  for (size_t i = 0; i < elevations.size(); ++i) {
    last = {x0 + double(i), a.y + elevations[i] * yScale};
    path.lineTo(last);
  }
  // Drops to the base line so that the closing edge runs along it instead of slanting back to the
  // start.
  if (last.y > a.y) path.lineTo({last.x, a.y});
  path.close();
  return true;
}

ZMLabel passLabel(const QString& name, int color, double secondsToMAXE, double maxElevation, double nameWidth,
                  const MapRect& a) {
  ZMLabel label;
  label.color = color;
  label.name = name;
  const double yScale = a.height / 90.0;
  // Centres the name on the peak and keeps it 26 pixels below the top. With a at the origin and
  // height 180, an elevation of 80 would give 160 and is held at 154.
  label.point = {secondsToMAXE / 12.0 + a.x - nameWidth / 2,
                 std::min(a.y + a.height - 26, maxElevation * yScale + a.y)};
  return label;
}

}  // namespace zm
