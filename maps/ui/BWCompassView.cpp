/*
 * Paints a compass rose with a white target pointer and a green rotor pointer, and turns clicks on
 * it into bearings. The two displayHUD setters store their values under mutex_ and post a repaint
 * to the main queue; paintEvent copies those values under the same mutex and draws from the
 * copies. Hover and flash state is kept outside the mutex and changed by the mouse handlers. A
 * click shows the chosen bearing through the same setter before handing it to the compassBeam_
 * callback.
 */
#include "maps/ui/BWCompassView.h"

#include "maps/ui/MapPainting.h"
#include "platform/dispatch.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace zm {
namespace {

// Point at distance rho along the drawing angle theta from the centre (y up).
MapPoint along(MapPoint c, double theta, double rho) { return {c.x + rho * std::cos(theta), c.y - rho * std::sin(theta)}; }

// Written as a negated test so that a NaN length is skipped as well as a zero or negative one.
void drawSpoke(double theta, double rho1, double rho2, MapPoint c, MapPath& path) {
  if (!(rho2 > 0)) return;
  path.moveTo(along(c, theta, rho1));
  path.lineTo(along(c, theta, rho2));
}

void drawCircle(double theta, double rho, double size, MapPoint c, MapPath& path) {
  const MapPoint p = along(c, theta, rho);
  path.appendOval({p.x - size / 2, p.y - size / 2, size, size});
}

// Bearing 0 becomes -90 degrees, which along() places at c.y + rho; bearing 90 becomes 0, directly
// right of the centre.
double drawingAngle(double bearing) { return (bearing - 90) * M_PI / 180; }

}  // namespace

BWCompassView::BWCompassView(QWidget* parent) : QWidget(parent) {
  _flashTime = QDateTime::currentDateTimeUtc();
  // Without tracking, Qt sends move events only while a button is held, and the hover readout
  // would not follow the pointer.
  setMouseTracking(true);
  distanceString_ = [](double km) { return QStringLiteral("%1 km").arg(km, 0, 'f', 0); };
}

void BWCompassView::setOutlets(const Outlets& o) {
  compassText = o.compassText;
  westText = o.westText;
  eastText = o.eastText;
  northText = o.northText;
}

void BWCompassView::redisplay() {
  // The view may be destroyed before the queued task runs; the weak pointer lets the task find
  // that out before it touches this.
  std::weak_ptr<int> alive = alive_;
  mainQueue().post([this, alive] {
    if (!alive.expired()) update();
  });
}

void BWCompassView::displayHUDRotor(long long bearing, long long elevation) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    _rotor_bearing = bearing;
    _rotor_elevation = elevation;
  }
  redisplay();
}

void BWCompassView::displayHUDCompass(double bearing, double elevation, double distance, const QString& title) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    _bearing = bearing;
    _elevation = elevation;
    _distance = distance;
    _callSign = title;
  }
  redisplay();
}

// Folds atan2's range into (0, 360]: -90 becomes 270, and exactly 0 becomes 360.
double BWCompassView::pointPairToBearingDegrees(QPointF p1, QPointF p2) {
  const float a = static_cast<float>(std::atan2(p2.y() - p1.y(), p2.x() - p1.x()) * 180.0 / M_PI);
  return a > 0 ? a : 360.0f + a;
}

int BWCompassView::fontSizeForRadius(double r) {
  if (r > 200) return 16;
  if (r > 100) return 14;
  if (r > 50) return 12;
  if (r > 25) return 11;
  return 10;
}

double BWCompassView::bearingAt(QPointF p) const {
  // Qt's positions already run downward, as the bearing formula wants them.
  double b = pointPairToBearingDegrees(QPointF(width() / 2.0, height() / 2.0), p) + 90;
  // A point right of the centre gives 360 + 90 = 450, so 90; one straight above gives 270 + 90 =
  // 360, which stays 360 rather than 0.
  if (b > 360) b -= 360;
  return b;
}

void BWCompassView::enterEvent(QEnterEvent*) {
  _mouseOverCompass = true;
  setCursor(Qt::PointingHandCursor);
  update();
}

void BWCompassView::leaveEvent(QEvent*) {
  _mouseOverCompass = false;
  setCursor(Qt::ArrowCursor);
  update();
}

void BWCompassView::mouseMoveEvent(QMouseEvent* event) {
  if (!_mouseOverCompass) return;
  _mouseBearing = std::floor(bearingAt(event->position()));
  update();
}

void BWCompassView::mousePressEvent(QMouseEvent* event) {
  // Rounds to the nearest degree, so 44.6 is sent as 45, while the hover readout floors it to 44.
  const double b = std::floor(bearingAt(event->position()) + 0.5);
  if (!compassBeam_) return;
  _flashTime = QDateTime::currentDateTimeUtc();
  // Elevation -1 selects the full-length pointer in paintEvent, and the empty title makes the
  // window title fall back to "Bearing".
  displayHUDCompass(b, -1.0, 0.0, QString());
  compassBeam_(b);
}

void BWCompassView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  MapCanvas canvas(painter, height(), {0, 0, double(width()), double(height())});
  const MapPoint c{width() / 2.0, height() / 2.0};
  const double r = std::min(c.x, c.y);

  double bearing, elevation, distance;
  long long rotorBearing, rotorElevation;
  QString callSign;
  {
    // Copying under one lock keeps a bearing paired with its own elevation, and setters need not
    // wait for the painting.
    std::lock_guard<std::mutex> lock(mutex_);
    bearing = _bearing;
    elevation = _elevation;
    distance = _distance;
    rotorBearing = _rotor_bearing;
    rotorElevation = _rotor_elevation;
    callSign = _callSign;
  }

  QFont font(QStringLiteral("Helvetica"));
  font.setPointSize(fontSizeForRadius(r));
  for (QLabel* label : {compassText.data(), westText.data(), eastText.data(), northText.data()})
    if (label) label->setFont(font);

  // Rose.
  const double markScale = _flashTime.msecsTo(QDateTime::currentDateTimeUtc()) < 750 ? 2.0
                           : _mouseOverCompass                                     ? 1.5
                                                                                   : 1.0;
  for (int k = 0; k < 72; ++k) {
    const double theta = 5 * k * M_PI / 180;
    // Every sixth mark, 30 degrees apart, is white and grows on hover or after a click: with r =
    // 120 its diameter is 5, 7.5 or 10.
    if ((5 * k) % 30 == 0)
      drawCircle(theta, 0.98 * r, markScale * r / 24, c, _whiteMarkerPath);
    else
      drawCircle(theta, 0.98 * r, r / 36, c, _grayMarkerPath);
  }
  _whiteMarkerPath.lineWidth = _grayMarkerPath.lineWidth = 1.0;

  // Target pointer.
  const double factor = elevation > 0 ? (90 - elevation) / 90 : 1.0;
  _pointerMarkerPath.lineWidth = r / 24;
  _pointerMarkerPath.roundCaps = true;
  // The pointer shortens as elevation rises: 45 degrees gives 0.5 * 0.9 * r = 0.45r, and at 90 the
  // length is zero, so drawSpoke adds nothing.
  drawSpoke(drawingAngle(bearing), r / 20, factor * 0.9 * r, c, _pointerMarkerPath);

  // Rotor pointer.
  if (rotorBearing != kNoRotor) {
    double rf = 1.0;
    // From 89 up the factor stays at 2/90, its value at 88, so the rotor pointer does not vanish
    // overhead as the target pointer does.
    if (rotorElevation >= 89)
      rf = 0.022222222222222223;
    else if (rotorElevation >= 1)
      rf = (90.0 - rotorElevation) / 90;
    _rotorMarkerPath.lineWidth = r / 24;
    _rotorMarkerPath.roundCaps = true;
    drawSpoke(drawingAngle(double(rotorBearing)), r / 20, rf * 0.8 * r, c, _rotorMarkerPath);
  }

  const QColor lightGrey = QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3);
  canvas.set(lightGrey);
  canvas.stroke(_grayMarkerPath);
  canvas.fill(_grayMarkerPath);
  canvas.set(Qt::white);
  canvas.stroke(_whiteMarkerPath);
  canvas.fill(_whiteMarkerPath);
  // Still uses the white set above; the rotor is stroked last and so covers this pointer where
  // they overlap.
  canvas.stroke(_pointerMarkerPath);
  canvas.set(QColor(0, 255, 0));
  canvas.stroke(_rotorMarkerPath);
  // The paths are members that outlive this call, so marks left in them would be drawn again on
  // the next paint.
  for (MapPath* p : {&_grayMarkerPath, &_whiteMarkerPath, &_pointerMarkerPath, &_rotorMarkerPath}) p->removeAllPoints();

  // Readout.
  const QString degree = QStringLiteral("°");
  if (_mouseOverCompass)
    readout_ = QStringLiteral("%1%2").arg(_mouseBearing, 0, 'f', 0).arg(degree);
  else
    readout_ = QStringLiteral("%1%2/%3%4 %5")
                   .arg(bearing, 0, 'f', 0)
                   .arg(degree)
                   .arg(elevation, 0, 'f', 0)
                   .arg(degree)
                   .arg(distanceString_ ? distanceString_(distance) : QString());
  if (compassText) compassText->setText(readout_);
  title_ = callSign.isEmpty() ? QStringLiteral("Bearing") : callSign;
  if (window() && window() != this) window()->setWindowTitle(title_);
}

}  // namespace zm
