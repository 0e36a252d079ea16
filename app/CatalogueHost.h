#pragma once
// What the catalogue's changes reach: the shell's tick, selection and speech, the station's tuning
// offsets and the notifier once the shell is built, and the Track List, the modes editor and the
// element legend as the composition places them. Built before the orbit controller, which calls it
// from the start; until a part is placed, and once the composition forgets the views at shut-down,
// a call to it has nothing to do.

#include "orbit/control/CatalogueListener.h"
#include "orbit/control/CatalogueViews.h"

namespace zm {

class AppShell;
class ElementDownloadController;
class OrbitToolWindows;
class TrackListSubsystem;

class CatalogueHost final : public CatalogueListener, public CatalogueViews {
 public:
  void announce(const QString& text) override;
  void dumpSpeechBuffer() override;
  void startNewSatCycle(const SatellitePtr& sat) override;
  void handleNewSatellite(const SatellitePtr& sat) override;
  void updateTrackedArray() override;
  void zeroAndSaveTweaks() override;
  void saveTweaksForSat(SatelliteObject& sat) override;
  void notify(const QString& title, const QString& text) override;

  void updateModeList() override;
  void loadTableTracklist() override;
  void satellitePopUpChanged() override;
  void setKepsLegend(const QString& legend, const QString& timeStamp) override;

  // Placed by the composition.
  AppShell* shell = nullptr;
  ElementDownloadController* downloads = nullptr;
  TrackListSubsystem* trackList = nullptr;
  OrbitToolWindows* orbitTools = nullptr;
};

}  // namespace zm
