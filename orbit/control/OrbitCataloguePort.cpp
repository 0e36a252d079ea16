/*
 * Forwards the shell's catalogue calls to the orbit controller, and the modes' sort to the shared
 * modes catalogue; it keeps no state beyond the two references.
 */
#include "orbit/control/OrbitCataloguePort.h"

#include "orbit/control/OrbitController.h"
#include "shell/AppController.h"

namespace zm {

void OrbitCataloguePort::satelliteCalculations(SatelliteObject& sat, double lookAheadDays, double utc, SiteRec& site) {
  orbit_.satelliteCalculations(sat, lookAheadDays, utc, site);
}

void OrbitCataloguePort::loadSunAndMoon() { orbit_.loadSunAndMoon(); }

QString OrbitCataloguePort::chooseElementFile() { return orbit_.chooseKepsFile(); }

// Replaces the whole catalogue instead of merging. False means no element set was accepted, which
// covers a file that did not open and locks not obtained.
bool OrbitCataloguePort::loadKeps(const QString& path) { return orbit_.loadKeps(path, true) > 0; }

void OrbitCataloguePort::removeDuplicateSatellites() { orbit_.removeDuplicateSatellites(); }

void OrbitCataloguePort::readAllModes() { orbit_.readAllModes(); }

void OrbitCataloguePort::sortModes() { app_.satelliteModes().sort(); }

void OrbitCataloguePort::loadSatelliteNameTranslations() {
  orbit_.loadLotwSatNameTranslations();
  orbit_.loadAllLotwSatNames();
}

}  // namespace zm
