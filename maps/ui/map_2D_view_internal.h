#pragma once
// What the parts of the 2D map view share: fonts, colours, the timed lock and one frame's drawing
// state. Only map_2D_view*.cpp include this.

#include "maps/ui/MapPainting.h"
#include "maps/ui/map_2D_view.h"

#include <QColor>
#include <QFont>

#include <chrono>

namespace zm {

using Clock = std::chrono::steady_clock;

inline QFont helvetica(double size) {
  QFont f(QStringLiteral("Helvetica"));
  f.setPointSizeF(size > 0 ? size : 9);
  f.setBold(false);
  return f;
}

inline const QColor kYellow(255, 255, 0), kGreen(0, 255, 0), kRed(255, 0, 0), kBlue(0, 0, 255);
inline const QColor kGrey = QColor::fromRgbF(0.5, 0.5, 0.5), kLightGrey = QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3);
inline QColor rgb(double r, double g, double b, double a = 1.0) { return QColor::fromRgbF(r, g, b, a); }

inline bool tryLockFor(Lock& lock, double seconds) {
  return lock.try_lock_for(std::chrono::duration<double>(seconds));
}

// One frame's drawing state: the painter turned to map coordinates, the colour and the shadow in
// force, and the part of the view that needs drawing.
class map_2D_view::Frame : public MapCanvas {
 public:
  using MapCanvas::MapCanvas;
};

}  // namespace zm
