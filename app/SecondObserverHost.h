#pragma once
// Where the predictions' second observer shows besides them: the maps' marker of the other station,
// once the composition places the maps, with the location and the switch the predictions hold.
// Forgotten at shut-down; until placed there is nothing to show.

#include "orbit/control/SecondObserverListener.h"

namespace zm {

class PredictionsController;
struct MapsSubsystem;

class SecondObserverHost final : public SecondObserverListener {
 public:
  void secondaryObserverChanged(bool show, int index) override;

  // Placed by the composition.
  const PredictionsController* predictions = nullptr;
  MapsSubsystem* maps = nullptr;
};

}  // namespace zm
