#include "foundation/ui/WheelRule.h"

#include "foundation/ui/ScrollWheel.h"

#include <QAbstractSlider>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QVariant>
#include <QSpinBox>
#include <QWheelEvent>

#include <cmath>

namespace zm::ui {

namespace {

// One per control: it keeps the fraction of a whole step that fine-grained wheels (touch pads)
// deliver, so that many small turns add up to what one notch does.
class WheelRuleFilter : public QObject {
 public:
  explicit WheelRuleFilter(QObject* control) : QObject(control) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    const double lines = scrollLinesOfEvent(*wheel);
    if (auto* slider = qobject_cast<QAbstractSlider*>(watched)) {
      const double step = scrollWheelStep(lines, slider->minimum(), slider->maximum(), wheel->inverted());
      slider->setValue(slider->value() + wholeSteps(step));
    } else if (auto* box = qobject_cast<QDoubleSpinBox*>(watched)) {
      box->setValue(box->value() + scrollWheelStep(lines, box->minimum(), box->maximum(), wheel->inverted()));
    } else if (auto* box = qobject_cast<QSpinBox*>(watched)) {
      const double step = scrollWheelStep(lines, box->minimum(), box->maximum(), wheel->inverted());
      box->setValue(box->value() + wholeSteps(step));
    } else {
      return false;
    }
    wheel->accept();
    return true;
  }

 private:
  int wholeSteps(double step) {
    const double total = step + rest_;
    const double whole = std::trunc(total);
    rest_ = total - whole;
    return static_cast<int>(whole);
  }

  double rest_ = 0.0;
};

constexpr const char* kInstalled = "zmWheelRule";

void install(QObject* control) {
  if (!control || control->property(kInstalled).toBool()) return;
  control->setProperty(kInstalled, true);
  control->installEventFilter(new WheelRuleFilter(control));
}

}  // namespace

void followWheelRule(QAbstractSlider* slider) { install(slider); }
void followWheelRule(QAbstractSpinBox* spinBox) { install(spinBox); }

}  // namespace zm::ui
