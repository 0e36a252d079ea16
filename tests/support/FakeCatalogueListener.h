#pragma once
// Recorders of what the orbit controller asks of the running station and of the views that show the
// catalogue, shared by the tests: each call is written into a CallLog (when one is given) and also
// goes to the real one when a test gives it (the composition's host, pointed at the test's shell and
// views).

#include "orbit/control/CatalogueListener.h"
#include "orbit/control/CatalogueViews.h"
#include "tests/support/FakePorts.h"

namespace zm::test {

inline std::string recordedName(const SatellitePtr& sat) { return sat ? sat->name().toStdString() : std::string(); }

class FakeCatalogueListener : public CatalogueListener, FakePortLog {
 public:
  explicit FakeCatalogueListener(CallLog* log = nullptr) : FakePortLog(log) {}

  CatalogueListener* real = nullptr;
  SatellitePtr newSatCycle;  // the satellite of the last startNewSatCycle

  void announce(const QString& text) override {
    add("announce:" + text.toStdString());
    if (real) real->announce(text);
  }
  void dumpSpeechBuffer() override {
    add("dumpSpeechBuffer");
    if (real) real->dumpSpeechBuffer();
  }
  void startNewSatCycle(const SatellitePtr& sat) override {
    newSatCycle = sat;
    add("startNewSatCycle:" + recordedName(sat));
    if (real) real->startNewSatCycle(sat);
  }
  void handleNewSatellite(const SatellitePtr& sat) override {
    add("handleNewSatellite:" + recordedName(sat));
    if (real) real->handleNewSatellite(sat);
  }
  void updateTrackedArray() override {
    add("updateTrackedArray");
    if (real) real->updateTrackedArray();
  }
  void zeroAndSaveTweaks() override {
    add("zeroAndSaveTweaks");
    if (real) real->zeroAndSaveTweaks();
  }
  void saveTweaksForSat(SatelliteObject& sat) override {
    add("saveTweaksForSat:" + sat.name().toStdString());
    if (real) real->saveTweaksForSat(sat);
  }
  void notify(const QString& title, const QString& text) override {
    add("notify:" + title.toStdString() + ":" + text.toStdString());
    if (real) real->notify(title, text);
  }
};

class FakeCatalogueViews : public CatalogueViews, FakePortLog {
 public:
  explicit FakeCatalogueViews(CallLog* log = nullptr) : FakePortLog(log) {}

  CatalogueViews* real = nullptr;

  void updateModeList() override {
    add("updateModeList");
    if (real) real->updateModeList();
  }
  void loadTableTracklist() override {
    add("loadTableTracklist");
    if (real) real->loadTableTracklist();
  }
  void satellitePopUpChanged() override {
    add("satellitePopUpChanged");
    if (real) real->satellitePopUpChanged();
  }
  void setKepsLegend(const QString& legend, const QString& timeStamp) override {
    add("setKepsLegend:" + legend.toStdString() + ":" + timeStamp.toStdString());
    if (real) real->setKepsLegend(legend, timeStamp);
  }
};

}  // namespace zm::test
