#pragma once
// What the map controller asks of the maps' windows: the zoom buttons' limits, the 2D map's progress
// flash, the globe's pre-calculation text, and what it reads of them (the full-screen map shown, the
// screen's scale factor, the main window shown). The maps' windows provide it when they build the
// controller; all calls come on the main thread.

#include <QString>

namespace zm {

class MapViews {
 public:
  virtual ~MapViews() = default;

  virtual void zoomLimitsChanged(bool canZoomIn, bool canZoomOut) = 0;
  virtual void mapProgress(bool animate) = 0;
  virtual void preCalcTextChanged(const QString& text) = 0;
  virtual bool fullScreenVisible() = 0;
  virtual double backingScaleFactor() = 0;  // of the screen the map is shown on
  virtual bool mainWindowVisible() = 0;
};

}  // namespace zm
