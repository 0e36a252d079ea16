#pragma once
// Scroll-wheel control of steppers and sliders: one wheel line moves a control by 1/100 of its range.

class QWheelEvent;

namespace zm::ui {

// Wheel lines of an event: one notch (120 eighths of a degree) is one line. The larger axis counts, as
// a wheel turned with Alt held arrives sideways.
double scrollLinesOfEvent(const QWheelEvent& event);

// The change of value for that many lines; its sign turns when the device reports its direction
// inverted, so the value follows the physical wheel.
double scrollWheelStep(double scrollLines, double minValue, double maxValue, bool invertedFromDevice);

// A circular control's value after a step: below the minimum it becomes maximum - |step|, then above
// the maximum it becomes minimum + |step|.
double circularValueAfterStep(double value, double step, double minValue, double maxValue);

}  // namespace zm::ui
