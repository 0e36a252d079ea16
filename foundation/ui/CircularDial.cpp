/*
 * Treats every direction on the dial as a fraction of a turn, 0 at the top and growing clockwise.
 * positionFromPoint turns a mouse point into a slider position, and pointForTurn turns a fraction
 * back into a point for painting. Mouse presses and drags go through pointAt to the slider
 * position, while the keys handled here set the value directly and wrap round. Range, value, steps
 * and signals come from QAbstractSlider.
 */
#include "foundation/ui/CircularDial.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace zm::ui {

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kNotches = 24;  // every 15 degrees of the turn
}  // namespace

CircularDial::CircularDial(QWidget* parent) : QAbstractSlider(parent) {
  setFocusPolicy(Qt::WheelFocus);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void CircularDial::setMarks(const QList<Mark>& marks) {
  marks_ = marks;
  update();
}

// A pixel's own coordinates, so a click on the middle pixel's row or column lies on an axis.
QPointF CircularDial::centre() const { return QPointF(width() / 2, height() / 2); }

// Half the shorter side less a pixel of margin, kept at 1 or more so that a collapsed widget still
// has a positive radius.
double CircularDial::radius() const { return std::max(1.0, std::min(width(), height()) / 2.0 - 1.0); }

std::optional<int> CircularDial::positionFromPoint(const QPointF& point) const {
  const QPointF d = point - centre();
  // Around the hub a click has no clear direction.
  if (std::hypot(d.x(), d.y()) < radius() * 0.1) return std::nullopt;
  // Clockwise from the top; widget y grows downwards.
  double turn = std::atan2(d.x(), -d.y()) / kTwoPi;
  // atan2 gives the left half as negative fractions. On a dial of 0 to 360 a click due left gives
  // -0.25, which becomes 0.75 and then position 270.
  if (turn < 0) turn += 1.0;
  // Widened before subtracting, so that limits far apart cannot overflow an int.
  const double span = static_cast<double>(maximum()) - minimum();
  return minimum() + static_cast<int>(std::lround(turn * span));
}

QPointF CircularDial::pointForTurn(double turn, double radiusFraction) const {
  const double angle = turn * kTwoPi;
  const double r = radius() * radiusFraction;
  return centre() + QPointF(std::sin(angle) * r, -std::cos(angle) * r);
}

QSize CircularDial::sizeHint() const { return {110, 110}; }

QSize CircularDial::minimumSizeHint() const { return {80, 80}; }

void CircularDial::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPalette& pal = palette();
  const QPointF c = centre();
  const double r = radius();
  p.setPen(QPen(hasFocus() ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid), 1.5));
  p.setBrush(pal.color(isEnabled() ? QPalette::Base : QPalette::Window));
  p.drawEllipse(c, r - 1, r - 1);

  p.setPen(QPen(pal.color(QPalette::Mid), 1));
  for (int i = 0; i < kNotches; ++i) {
    const double turn = static_cast<double>(i) / kNotches;
    // 24 / 4 is 6, so notches 0, 6, 12 and 18 start further in and are drawn longer.
    const bool quarter = i % (kNotches / 4) == 0;
    p.drawLine(pointForTurn(turn, quarter ? 0.78 : 0.88), pointForTurn(turn, 0.97));
  }

  p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  for (const Mark& mark : marks_) {
    const QPointF at = pointForTurn(mark.turn, 0.58);
    p.drawText(QRectF(at.x() - 30, at.y() - 10, 60, 20), Qt::AlignCenter, mark.text);
  }

  const double span = static_cast<double>(maximum()) - minimum();
  // The slider position, not the value, so the hand follows a drag even with tracking off. An
  // empty range points to the top.
  const double turn = span > 0 ? (sliderPosition() - minimum()) / span : 0.0;
  const QColor pointer = pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Highlight);
  // A short hand and a dot near the rim, so the pointer never hides the mark it points at.
  p.setPen(QPen(pointer, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c, pointForTurn(turn, 0.36));
  p.setPen(Qt::NoPen);
  p.setBrush(pointer);
  p.drawEllipse(c, 4, 4);
  p.drawEllipse(pointForTurn(turn, 0.84), 4, 4);
}

// A point on the hub leaves the position as it was, so dragging across the centre does not make
// the hand jump.
void CircularDial::pointAt(const QPointF& point) {
  if (const std::optional<int> position = positionFromPoint(point)) setSliderPosition(*position);
}

void CircularDial::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  event->accept();
  // Comes before pointAt, because the slider reports sliderMoved only while it is down;
  // mouseMoveEvent also relies on this state.
  setSliderDown(true);
  pointAt(event->position());
}

void CircularDial::mouseMoveEvent(QMouseEvent* event) {
  if (!isSliderDown() || !(event->buttons() & Qt::LeftButton)) {
    event->ignore();
    return;
  }
  event->accept();
  pointAt(event->position());
}

void CircularDial::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  event->accept();
  // With tracking off, this is the moment the dragged position becomes the value.
  setSliderDown(false);
}

void CircularDial::keyPressEvent(QKeyEvent* event) {
  int step = 0;
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right: step = singleStep(); break;
    case Qt::Key_Down:
    case Qt::Key_Left: step = -singleStep(); break;
    case Qt::Key_PageUp: step = pageStep(); break;
    case Qt::Key_PageDown: step = -pageStep(); break;
    default: QAbstractSlider::keyPressEvent(event); return;
  }
  const int span = maximum() - minimum();
  if (span <= 0) return;
  // Round past the top, as the dial has no ends.
  const int offset = ((value() - minimum() + step) % span + span) % span;
  setValue(minimum() + offset);
  event->accept();
}

}  // namespace zm::ui
