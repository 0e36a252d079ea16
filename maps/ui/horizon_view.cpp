/*
 * Paints a chart of satellite passes, from back to front: grid and its labels, pass outlines,
 * satellite names. drawHorizonSats walks the tracked list under its lock, and drawSat adds each
 * outline to one of four member paths, chosen by pass style, and its name to sat_labels.
 * paintEvent then fills and strokes the four paths and empties them, so these members carry data
 * only within one paint.
 */
#include "maps/ui/horizon_view.h"

#include "maps/PassChart.h"
#include "maps/ui/MapPainting.h"
#include "platform/dispatch.h"

#include <QPainter>
#include <QPaintEvent>

namespace zm {

namespace {
QColor rgb(double r, double g, double b, double a = 1.0) { return QColor::fromRgbF(r, g, b, a); }
const QColor kGrey = rgb(0.5, 0.5, 0.5);
}  // namespace

class horizon_view::Canvas : public MapCanvas {
 public:
  using MapCanvas::MapCanvas;
};

horizon_view::horizon_view(MapDataSource* source, QWidget* parent) : QWidget(parent), appController(source) {
  QFont f(QStringLiteral("Helvetica"));
  f.setPointSizeF(11);
  _blackFontAttrDictionary = {f, Qt::black, false};
  _lightGrayFontAttrDictionary = {f, kGrey, false};
  _blueFontAttrDictionary = {f, rgb(0.22, 0.35, 1.0), false};
  _orangeFontAttrDictionary = {f, rgb(1, 0, 0), false};
}

// The task may run after the view is destroyed. It therefore holds a weak reference to alive_,
// which expires with the view, and tests it before touching any member.
void horizon_view::updateHorizon() {
  std::weak_ptr<int> alive = alive_;
  mainQueue().post([this, alive] {
    if (!alive.expired()) update();
  });
}

// A label for which labelStyle finds no style is not drawn but is still recorded in lastLabels_.
// The list handed in is emptied, so names gathered in sat_labels don't pile up from one paint to
// the next.
void horizon_view::drawLabels(Canvas& canvas, std::vector<ZMLabel>& labels) {
  for (const ZMLabel& label : labels) {
    const MapTextStyle* style = labelStyle(
        label.color, {&_lightGrayFontAttrDictionary, &_blackFontAttrDictionary, &_blueFontAttrDictionary,
                      &_orangeFontAttrDictionary});
    if (style) canvas.text(label.name, label.point, style->font, style->color);
    lastLabels_.push_back(label);
  }
  labels.clear();
}

void horizon_view::drawGrid(Canvas& canvas) {
  PassChartGrid g = buildPassChartGrid(bounds(), _minElevDegs);
  drawLabels(canvas, g.grid_labels);
  const std::pair<MapPath*, QColor> order[] = {{&g.minElevGrid, rgb(0, 1, 0)},       {&g.fiveMinuteGrid, kGrey},
                                               {&g.tenMinuteGrid, kGrey},            {&g.thirtyMinuteGrid, Qt::black},
                                               {&g.tenDegreeGrid, kGrey},            {&g.thirtyDegreeGrid, Qt::black}};
  for (const auto& [path, colour] : order) {
    canvas.set(colour);
    canvas.stroke(*path);
  }
}

void horizon_view::drawHorizonSats() {
  _minElevDegs = appController->getSiteRec().siteMinElevDegs;
  TimedLockGuard guard(appController->trackedSatsArrayLock(), QStringLiteral("drawHorizonSats"),
                       QStringLiteral("trackedArray"));
  // When the lock isn't obtained the paint goes on without passes, and the grid still appears.
  if (!guard) return;
  const SatelliteListPtr tracked = appController->trackedSatsArray();
  if (!tracked) return;
  for (const SatellitePtr& sat : *tracked)
    if (sat) drawSat(*sat);
}

void horizon_view::drawSat(const SatelliteObject& sat) {
  TimedLockGuard guard(&sat.satObjectLock, QStringLiteral("drawHorizonSat"), sat.name());
  if (!guard) return;
  const ElevationProfilePtr elevations = sat.passElevs();
  // One point spans no time, so an outline needs at least two.
  if (!elevations || elevations->size() < 2) return;
  const MapRect area = bounds().insetBy(1, 1);
  const PassStyle style = passStyle(sat.satActivePass && sat.enabled, sat.maxElevation);
  MapPath* path = style.kind == PassStyleKind::Orange ? &orangeSat
                  : style.kind == PassStyleKind::Blue ? &blueSat
                  : style.kind == PassStyleKind::Gray ? &graySat
                                                      : &lightgraySat;
  path->lineWidth = style.lineWidth;
  buildPassOutline(*path, *elevations, sat.secondsToAOS, area);
  const QString name = sat.name();
  sat_labels.push_back(passLabel(name, style.labelColor, sat.secondsToMAXE, sat.maxElevation,
                                 textSizeIn(name, _lightGrayFontAttrDictionary.font).width, area));
}

void horizon_view::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect r = event->rect();
  // The canvas counts y upwards from the bottom edge, while Qt counts down from the top. In a view
  // 200 high, a dirty rectangle at y 10 with height 50 has bottom 59, so its lower edge becomes
  // 200 - 59 - 1 = 140.
  Canvas canvas(painter, height(), {double(r.x()), double(height() - r.bottom() - 1), double(r.width()), double(r.height())});
  lastLabels_.clear();
  drawGrid(canvas);
  drawHorizonSats();
  // The order is the stacking order: light gray passes lie at the bottom and orange ones on top
  // where they overlap.
  const std::tuple<MapPath*, QColor, QColor> passes[] = {
      {&lightgraySat, rgb(0.5, 0.5, 0.5, 0.2), rgb(0.7, 0.7, 0.7, 0.8)},
      {&graySat, rgb(0.5, 0.5, 0.5, 0.5), rgb(0.5, 0.5, 0.5, 1.0)},
      {&blueSat, rgb(0.22, 0.35, 1.0, 0.5), rgb(0.22, 0.35, 1.0, 1.0)},
      {&orangeSat, rgb(0.7, 0.2, 0.2, 0.5), rgb(0.7, 0.2, 0.2, 1.0)}};
  for (const auto& [path, fill, stroke] : passes) {
    canvas.set(fill);
    canvas.fill(*path);
    canvas.set(stroke);
    canvas.stroke(*path);
    // Without this the next paint would add its outlines to the old ones.
    path->removeAllPoints();
  }
  drawLabels(canvas, sat_labels);
}

}  // namespace zm
