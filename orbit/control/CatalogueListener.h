#pragma once
// What the running station does when the catalogue changes under it: the announcements, the main
// satellite's cycle and the tracked list, the radio's tuning offsets and the user notifications. The
// composition hands it to the orbit controller at construction.

#include "orbit/model/SatelliteObject.h"

#include <QString>

namespace zm {

class CatalogueListener {
 public:
  virtual ~CatalogueListener() = default;

  // Speech.
  virtual void announce(const QString& text) = 0;
  virtual void dumpSpeechBuffer() = 0;
  // The main satellite after a reload: its cycle restarts, or the station is handed over to none.
  virtual void startNewSatCycle(const SatellitePtr& sat) = 0;
  virtual void handleNewSatellite(const SatellitePtr& sat) = 0;
  virtual void updateTrackedArray() = 0;
  // The radio's tuning offsets: every satellite's cleared (the shipped modes restored), or one
  // satellite's kept before its modes are replaced.
  virtual void zeroAndSaveTweaks() = 0;
  virtual void saveTweaksForSat(SatelliteObject& sat) = 0;
  virtual void notify(const QString& title, const QString& text) = 0;
};

}  // namespace zm
