#pragma once
// A numeric stepper that the scroll wheel moves by 1/100 of its range per line.

#include <QDoubleSpinBox>

namespace zm::ui {

class Stepper : public QDoubleSpinBox {
  Q_OBJECT

 public:
  explicit Stepper(QWidget* parent = nullptr) : QDoubleSpinBox(parent) {}

  void stepBy(int steps) override;

 signals:
  // The user changed the value (wheel, arrows, keys).
  void action(double value);

 protected:
  void wheelEvent(QWheelEvent* event) override;
};

}  // namespace zm::ui
