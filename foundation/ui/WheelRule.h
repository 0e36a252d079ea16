#pragma once
// The scroll-wheel rule for the toolkit's own sliders: one wheel line moves the slider by 1/100 of its
// range (the toolkit's default is three single steps). Steppers and sliders of our own (Stepper,
// DoubleSlider) follow the rule by themselves. Spin boxes that are fields, not steppers, keep the
// toolkit's one shown step per line.

class QAbstractSlider;

namespace zm::ui {

// The slider's value then changes as an operator's move: valueChanged is emitted.
void followWheelRule(QAbstractSlider* slider);

}  // namespace zm::ui
