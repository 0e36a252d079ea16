#pragma once
// A numeric stepper that the scroll wheel moves by 1/100 of its range per line. A click or an arrow
// key moves it by one increment whatever keys are held: the keys held mean what its owner says they
// mean (no multiplier of the toolkit's own).

#include <QDoubleSpinBox>

namespace zm::ui {

class Stepper : public QDoubleSpinBox {
  Q_OBJECT

 public:
  explicit Stepper(QWidget* parent = nullptr);

  void stepBy(int steps) override;

 signals:
  // The user changed the value (wheel, arrows, keys).
  void action(double value);

 protected:
  void wheelEvent(QWheelEvent* event) override;
};

}  // namespace zm::ui
