#pragma once
// What the map views read of the application: the site record, the satellites, the reference data
// and a few controller services. The application controller implements it; tests use a stand-in.
// Calls come on the main thread; the sub-lunar point and the companion check run on the sun queue.

#include "foundation/TimedLock.h"
#include "maps/CountryBoundaries.h"
#include "maps/MapRecords.h"
#include "orbit/model/SatelliteObject.h"
#include "orbit/model/SiteRec.h"

#include <QString>

#include <functional>

#include <memory>
#include <optional>
#include <vector>

namespace zm {

class Defaults;

// A saved location or the second observer; degrees, longitude East positive.
struct MapLocation {
  QString name;
  double latDegs = 0;
  double lonDegs = 0;
  double latRads() const { return latDegs * M_PI / 180.0; }
  double lonRads() const { return lonDegs * M_PI / 180.0; }
};

using SatelliteList = std::vector<SatellitePtr>;
using SatelliteListPtr = std::shared_ptr<const SatelliteList>;
using CountryList = std::vector<country>;
using CountryListPtr = std::shared_ptr<const CountryList>;

class MapDataSource {
 public:
  virtual ~MapDataSource() = default;

  virtual SiteRec& getSiteRec() = 0;
  // The program's settings domain (display switches, follow mode).
  virtual Defaults& defaults() = 0;

  virtual SatellitePtr mainSatObj() = 0;
  // The Track List, handed over as a snapshot; read under trackedSatsArrayLock.
  virtual SatelliteListPtr trackedSatsArray() = 0;
  virtual Lock* trackedSatsArrayLock() = 0;
  virtual SatellitePtr findSatellite(const QString& name) = 0;
  // Day number of the time the maps show (the time slider included).
  virtual double getCurrentTime() = 0;

  virtual CountryBoundariesPtr countryBoundaries() = 0;
  // The country labels of the reference data; nothing while it is still loading.
  virtual CountryListPtr getCountries() = 0;
  virtual std::vector<MapLocation> mLocations() = 0;
  virtual std::vector<GridSquare> mGridsquares() = 0;
  virtual std::optional<MapLocation> secondaryLocation() = 0;
  virtual bool useSecondLocation() = 0;

  virtual bool fullScreenWindowVisible() = 0;
  // The pre-calculation text of the main window, cleared once the map draws.
  virtual void clearPreCalcText() = 0;
  virtual QString timeToAOSString(double seconds, bool withSeconds) = 0;
  // Whether a program of that name runs (the moon companion "Selenar"): whether its bus name has an
  // owner. It asks the bus: call it off the main thread.
  virtual bool appIsRunning(const QString& name) = 0;
  // The same check as a function that holds nothing of the source, for work on another queue.
  virtual std::function<bool(const QString&)> appRunningCheck() {
    return [this](const QString& name) { return appIsRunning(name); };
  }
  // Runs work on the queue that computes the sun (off the main thread); a stand-in may run it at once.
  virtual void postToSunQueue(std::function<void()> work) { work(); }
  virtual QString snapShotPath() = 0;
  virtual void playCameraShutter() = 0;
  virtual void beep() = 0;
  // Opens a written snapshot (not when Alt is held).
  virtual void openSnapshot(const QString& path) = 0;
};

}  // namespace zm
