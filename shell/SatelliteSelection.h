#pragma once
// The main satellite and the tracked list: the Track List's choice of the next rising satellite, the
// operator's choice by name, the end of a pass (announcement and rotor park) and the rebuilding of the
// tracked list from the catalogue.

#include "shell/ShellContext.h"
#include "shell/ports/RadioPort.h"
#include "shell/ports/RotorPort.h"
#include "shell/ports/SpeechPort.h"

#include <functional>

namespace zm {

class SatelliteSelection {
 public:
  SatelliteSelection(ShellContext& context, RadioPort& radio, RotorPort& rotor, SpeechPort& speech);

  // findNextSatInList: true when it made another satellite the main one (the caller hands over).
  bool findNextSatInList();
  // endSat:nextSat:byTrackList:
  void endSat(const SatellitePtr& ended, const SatellitePtr& next, bool byTrackList);
  // updateTrackedArray: the catalogue's tracked satellites, in catalogue order.
  void updateTrackedArray();
  // setTrackList:
  void setTrackList(bool on);
  // selectSatelliteWithName:
  void selectSatelliteWithName(const QString& name);

  // Wired by the owner: the hand-over to a new main satellite (TrackingTick::handleNewSatellite).
  std::function<void(const SatellitePtr& sat)> handleNewSatellite;

  // Delay before the rotor parks after a pass.
  static double parkDelaySeconds(bool useTrackList, double overHorizonDegrees);

 private:
  void makeMain(const SatellitePtr& sat);

  ShellContext& context_;
  RadioPort& radio_;
  RotorPort& rotor_;
  SpeechPort& speech_;
};

}  // namespace zm
