#pragma once
// What the shell asks of the maps, the pass chart and the full-screen globe: the map's draw, the time
// slider's hold and release, the pass chart's and the sun's updates, the full-screen globe's state and
// its return to the main window, and the shown map as a picture for the gateway's upload. The maps
// provide it once they are placed; before that, and once they are gone, nothing is drawn, the globe
// is not up and there is no picture.

#include <QByteArray>

#include <functional>

namespace zm {

class MapsPort {
 public:
  virtual ~MapsPort() = default;

  // The map's draw: on the map queue from the map timer, on the main queue after a time slide or a
  // resize of the main window.
  virtual void mapTask() = 0;
  // The time slider is held and let go (main queue).
  virtual void timeSlidingStarted() = 0;
  virtual void timeSlidingDone() = 0;
  // "ZMFC_UPDATE_HORIZON_VIEW": the pass chart and the maps' copy of the Track List (main queue).
  virtual void updateHorizonView() = 0;
  // "ZMFC_SUN_CALCULATED": the 2D map's day and night (main queue).
  virtual void sunCalculated() = 0;
  // The full-screen globe window: whether it shows, and its return to the main window.
  virtual bool fullScreenGlobeVisible() = 0;
  virtual void wantsNormalScreen() = 0;
  // The shown map as PNG at the compression (0..1) for the gateway's screenshot upload, which asks
  // on the main queue; `done` gets it there, at once or once the map can be drawn (the globe's images
  // read), and empty when none is shown.
  virtual void gatewayPngData(double compression, std::function<void(const QByteArray& png)> done) = 0;
};

}  // namespace zm
