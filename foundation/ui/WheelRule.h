#pragma once
// The scroll-wheel rule for the toolkit's own sliders and spin boxes: one wheel line moves the control
// by 1/100 of its range (the toolkit's default is three single steps). Steppers and sliders of our own
// (Stepper, DoubleSlider) follow the rule by themselves.

class QAbstractSlider;
class QAbstractSpinBox;

namespace zm::ui {

// The control's value then changes as an operator's move: valueChanged is emitted.
void followWheelRule(QAbstractSlider* slider);
void followWheelRule(QAbstractSpinBox* spinBox);

}  // namespace zm::ui
