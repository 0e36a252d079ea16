/*
 * Copies the predictions' second station into the maps: location and switch go through the
 * controller, while visibility and index are written straight into the globe scene's record.
 */
#include "app/SecondObserverHost.h"

#include "maps/ui/MapsAttach.h"
#include "orbit/control/PredictionsController.h"

#include <optional>

namespace zm {

void SecondObserverHost::secondaryObserverChanged(bool show, int index) {
  if (!maps || !predictions) return;
  const auto location = predictions->secondaryLocation();
  // With no secondary location this stays empty and is still passed on.
  std::optional<MapLocation> second;
  if (location) second = MapLocation{location->key, location->latDegs, location->lonDegs};
  maps->controller->setSecondObserver(second, predictions->useSecondLocation());
  auto& record = maps->controller->globeScene().record();
  record.showCityOtherObserver = show;
  record.otherObserverIndex = index;
}

}  // namespace zm
