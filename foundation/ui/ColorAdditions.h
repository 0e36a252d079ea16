#pragma once
// Brighter or darker variants of a colour.

#include <QColor>

namespace zm::ui {

// The colour with its brightness (HSB value) raised by delta, lowered for a negative delta, kept
// within 0 to 1; hue, saturation, alpha and the colour's form are kept. An invalid colour is logged and
// returned unchanged.
QColor brighterColor(const QColor& color, qreal delta);

}  // namespace zm::ui
