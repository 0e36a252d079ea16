#include "foundation/ui/WheelRule.h"

#include "foundation/ui/ScrollWheel.h"

#include <QAbstractSlider>
#include <QEvent>
#include <QVariant>
#include <QWheelEvent>

#include <cmath>

namespace zm::ui {

namespace {

// One per slider: it keeps the fraction of a whole step that fine-grained wheels (touch pads)
// deliver, so that many small turns add up to what one notch does.
class WheelRuleFilter : public QObject {
 public:
  explicit WheelRuleFilter(QObject* control) : QObject(control) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    const double lines = scrollLinesOfEvent(*wheel);
    auto* slider = qobject_cast<QAbstractSlider*>(watched);
    if (!slider) return false;
    const double step = scrollWheelStep(lines, slider->minimum(), slider->maximum(), wheel->inverted());
    slider->setValue(slider->value() + wholeSteps(step));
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

}  // namespace zm::ui
