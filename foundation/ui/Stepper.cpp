#include "foundation/ui/Stepper.h"

#include "foundation/ui/ScrollWheel.h"

#include <QWheelEvent>

namespace zm::ui {

void Stepper::stepBy(int steps) {
  QDoubleSpinBox::stepBy(steps);
  emit action(value());
}

void Stepper::wheelEvent(QWheelEvent* event) {
  const double step = scrollWheelStep(scrollLinesOfEvent(*event), minimum(), maximum(), event->inverted());
  setValue(value() + step);
  emit action(value());
  event->accept();
}

}  // namespace zm::ui
