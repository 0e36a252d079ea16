#pragma once
// The orbit controller as the shell's catalogue port: each call goes to the controller, the modes'
// sort to the modes catalogue of the shared state.

#include "shell/ports/CataloguePort.h"

namespace zm {

class AppController;
class OrbitController;

class OrbitCataloguePort final : public CataloguePort {
 public:
  OrbitCataloguePort(OrbitController& orbit, AppController& app) : orbit_(orbit), app_(app) {}

  void satelliteCalculations(SatelliteObject& sat, double lookAheadDays, double utc, SiteRec& site) override;
  void loadSunAndMoon() override;
  QString chooseElementFile() override;
  bool loadKeps(const QString& path) override;
  void removeDuplicateSatellites() override;
  void readAllModes() override;
  void sortModes() override;
  void loadSatelliteNameTranslations() override;

 private:
  OrbitController& orbit_;
  AppController& app_;
};

}  // namespace zm
