/*
 * Changes a colour's brightness by way of HSV and converts the result back to the form the colour
 * came in.
 */
#include "foundation/ui/ColorAdditions.h"

#include "platform/log.h"

#include <algorithm>
#include <cmath>

namespace zm::ui {

QColor brighterColor(const QColor& color, qreal delta) {
  if (!color.isValid() || !std::isfinite(delta)) {
    logLine(QStringLiteral("brighterColor:Error Exception:[%1]")
                .arg(color.isValid() ? QStringLiteral("brightness change is not a number")
                                     : QStringLiteral("colour has no hue-saturation-brightness form")));
    return color;
  }
  float hue = 0, saturation = 0, value = 0, alpha = 0;
  color.getHsvF(&hue, &saturation, &value, &alpha);
  // Clamped because fromHsvF answers an out-of-range value with an invalid colour: 0.9 raised by
  // 0.3 becomes 1.0, not 1.2.
  const float brighter = std::clamp(static_cast<float>(value + delta), 0.0f, 1.0f);
  QColor result = QColor::fromHsvF(hue, saturation, brighter, alpha);
  return result.convertTo(color.spec());
}

}  // namespace zm::ui
