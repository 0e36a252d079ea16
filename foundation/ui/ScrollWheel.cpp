#include "foundation/ui/ScrollWheel.h"

#include <QWheelEvent>

#include <cmath>
#include <cstdlib>

namespace zm::ui {

double scrollLinesOfEvent(const QWheelEvent& event) {
  // With Alt held X11 delivers the wheel's turn sideways; the larger axis is the turn.
  const QPoint delta = event.angleDelta();
  return (std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y()) / 120.0;
}

double scrollWheelStep(double scrollLines, double minValue, double maxValue, bool invertedFromDevice) {
  const double step = scrollLines * (maxValue - minValue) / 100.0;
  return invertedFromDevice ? -step : step;
}

double circularValueAfterStep(double value, double step, double minValue, double maxValue) {
  double next = value + step;
  if (next < minValue) next = maxValue - std::fabs(step);
  if (next > maxValue) next = minValue + std::fabs(step);
  return next;
}

}  // namespace zm::ui
