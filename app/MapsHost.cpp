/*
 * Each call copies the atomic pointer into a local once, so the null check and the call that
 * follows use the same maps even when place(nullptr) runs in between. That does not keep the maps
 * alive: a call already under way must return before they are destroyed.
 */
#include "app/MapsHost.h"

#include <utility>

namespace zm {

void MapsHost::mapTask() {
  if (MapsPort* maps = maps_) maps->mapTask();
}

void MapsHost::timeSlidingStarted() {
  if (MapsPort* maps = maps_) maps->timeSlidingStarted();
}

void MapsHost::timeSlidingDone() {
  if (MapsPort* maps = maps_) maps->timeSlidingDone();
}

void MapsHost::updateHorizonView() {
  if (MapsPort* maps = maps_) maps->updateHorizonView();
}

void MapsHost::sunCalculated() {
  if (MapsPort* maps = maps_) maps->sunCalculated();
}

bool MapsHost::fullScreenGlobeVisible() {
  MapsPort* maps = maps_;
  return maps && maps->fullScreenGlobeVisible();
}

void MapsHost::wantsNormalScreen() {
  if (MapsPort* maps = maps_) maps->wantsNormalScreen();
}

// Without maps, done runs at once on the calling thread with an empty array, so the caller still
// gets its answer.
void MapsHost::gatewayPngData(double compression, std::function<void(const QByteArray& png)> done) {
  if (MapsPort* maps = maps_)
    maps->gatewayPngData(compression, std::move(done));
  else
    done({});
}

}  // namespace zm
