#pragma once
// Where the shell reaches the maps: built before the shell, it forwards to the maps once the
// composition places them in the window steps, and does nothing before that or once the composition
// forgets them at shut-down (the globe is not up then). The map timer's calls come on the map queue:
// the composition stops it, and lets what it queued run, after forgetting the maps and before
// destroying them.

#include "shell/ports/MapsPort.h"

#include <atomic>

namespace zm {

class MapsHost : public MapsPort {
 public:
  // The maps, or nullptr to forget them (main thread).
  void place(MapsPort* maps) { maps_ = maps; }

  void mapTask() override;
  void timeSlidingStarted() override;
  void timeSlidingDone() override;
  void updateHorizonView() override;
  void sunCalculated() override;
  bool fullScreenGlobeVisible() override;
  void wantsNormalScreen() override;
  void gatewayPngData(double compression, std::function<void(const QByteArray& png)> done) override;

 private:
  std::atomic<MapsPort*> maps_{nullptr};
};

}  // namespace zm
