/*
 * Keeps the value as a double in value_ and uses the inner bar or dial as a view of it on a
 * whole-number scale from 0 to kTicks. Moves of the control arrive in controlMoved and wheel turns
 * in scrolled; both update value_ and emit action, while setValue and setRange change it silently.
 * showValue raises showing_ while it moves the control, so that the resulting valueChanged is not
 * taken for the user's move.
 */
#include "foundation/ui/DoubleSlider.h"

#include "foundation/ui/CircularDial.h"
#include "foundation/ui/ScrollWheel.h"
#include "platform/log.h"

#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zm::ui {

DoubleSlider::DoubleSlider(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  buildControl(Qt::Horizontal);
}

void DoubleSlider::buildControl(Qt::Orientation orientation) {
  // Pointers obtained earlier from control() or dial() are dead after this.
  delete control_;
  if (circular_) {
    auto* dial = new CircularDial(this);
    // The keys move a degree of the turn, a page a quarter turn.
    dial->setSingleStep(kTicks / 360);
    dial->setPageStep(kTicks / 4);
    control_ = dial;
  } else {
    control_ = new QSlider(orientation, this);
  }
  control_->setRange(0, kTicks);
  control_->installEventFilter(this);
  connect(control_, &QAbstractSlider::valueChanged, this, &DoubleSlider::controlMoved);
  layout()->addWidget(control_);
  showValue();
}

void DoubleSlider::setCircular(bool circular) {
  if (circular == circular_) return;
  circular_ = circular;
  const auto* bar = qobject_cast<QSlider*>(control_);
  // A dial has no orientation to pass on, so switching back to a bar makes it horizontal.
  buildControl(bar ? bar->orientation() : Qt::Horizontal);
}

CircularDial* DoubleSlider::dial() const { return qobject_cast<CircularDial*>(control_); }

void DoubleSlider::setOrientation(Qt::Orientation orientation) {
  if (auto* bar = qobject_cast<QSlider*>(control_)) bar->setOrientation(orientation);
}

void DoubleSlider::setRange(double minValue, double maxValue) {
  if (!std::isfinite(minValue) || !std::isfinite(maxValue) || maxValue < minValue) return;
  min_ = minValue;
  max_ = maxValue;
  // Brings the old value into the new range and moves the control: 5 sits at tick 180000 in 0 to
  // 10, but at 90000 in 0 to 20.
  setValue(value_);
}

void DoubleSlider::setValue(double value) {
  if (std::isnan(value)) return;
  value_ = std::clamp(value, min_, max_);
  showValue();
}

void DoubleSlider::setLogValue(double x) {
  const double value = std::log(x);
  if (!std::isfinite(value)) {
    logLine(QStringLiteral("setLogValue:%1 has no logarithm").arg(x));
    return;
  }
  // The logarithm is clamped like any value: with a maximum of 4, x = 100 stores 4 instead of
  // 4.605, and getLogValue then gives about 54.6.
  setValue(value);
}

double DoubleSlider::getLogValue() const {
  return std::exp(value_);
}

bool DoubleSlider::eventFilter(QObject* watched, QEvent* event) {
  // Taken before the control sees it, since the control would otherwise also move by its own tick
  // steps.
  if (watched == control_ && event->type() == QEvent::Wheel) {
    scrolled(*static_cast<QWheelEvent*>(event));
    event->accept();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void DoubleSlider::wheelEvent(QWheelEvent* event) {
  scrolled(*event);
  event->accept();
}

void DoubleSlider::scrolled(const QWheelEvent& event) {
  const double step = scrollWheelStep(scrollLinesOfEvent(event), min_, max_, event.inverted());
  // On a bar setValue stops the step at the range's end; action is emitted even then.
  setValue(circular_ ? circularValueAfterStep(value_, step, min_, max_) : value_ + step);
  emit action(value_);
}

void DoubleSlider::controlMoved(int position) {
  if (showing_) return;
  value_ = min_ + (max_ - min_) * position / kTicks;
  emit action(value_);
}

void DoubleSlider::showValue() {
  if (!control_) return;
  const double span = max_ - min_;
  // Only the control is rounded to a tick; value_ keeps its full precision until the control is
  // moved.
  const int position = span > 0 ? static_cast<int>(std::lround((value_ - min_) / span * kTicks)) : 0;
  showing_ = true;
  control_->setValue(position);
  showing_ = false;
}

}  // namespace zm::ui
