#pragma once
// What the shell asks of the satellite catalogue: the pass search of the calculation cycle, the Sun
// and Moon pseudo-satellites when the sun task finds them missing, and the catalogue's loads at
// start-up. The orbit controller provides it.

#include "orbit/model/SatelliteObject.h"
#include "orbit/model/SiteRec.h"

#include <QString>

namespace zm {

class CataloguePort {
 public:
  virtual ~CataloguePort() = default;

  // satelliteCalculations:lookAhead:utc:site: the pass search of one satellite (look-ahead in days,
  // utc in program seconds); it writes the satellite under its lock. Any calculation queue.
  virtual void satelliteCalculations(SatelliteObject& sat, double lookAheadDays, double utc, SiteRec& site) = 0;
  // Adds whichever of Sun and Moon is missing (from the sun queue too).
  virtual void loadSunAndMoon() = 0;

  // Start-up, main thread.
  // The element file to load: the user's copy, else the data folder's, else the resources'.
  virtual QString chooseElementFile() = 0;
  // Loads the element file in place of the catalogue; false when nothing was loaded.
  virtual bool loadKeps(const QString& path) = 0;
  virtual void removeDuplicateSatellites() = 0;
  virtual void readAllModes() = 0;
  virtual void sortModes() = 0;
  virtual void loadSatelliteNameTranslations() = 0;
};

}  // namespace zm
