#include "foundation/ui/Stepper.h"

#include "foundation/ui/ScrollWheel.h"

#include <QProxyStyle>
#include <QWheelEvent>

namespace zm::ui {

namespace {
// The spin box multiplies a step by ten while its style's step modifier is held; no key does here.
class NoStepModifierStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_SpinBox_StepModifier) return Qt::NoModifier;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};
}  // namespace

Stepper::Stepper(QWidget* parent) : QDoubleSpinBox(parent) {
  auto* style = new NoStepModifierStyle;
  style->setParent(this);
  setStyle(style);
}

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
