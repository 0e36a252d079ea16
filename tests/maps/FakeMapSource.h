/*
 * Feeds the map views canned state. Most overrides hand back a public field that the test sets
 * directly, while clearPreCalcText, beep, playCameraShutter and openSnapshot just record the call
 * for the test to read afterwards. Sun queue work runs on a second thread that is joined before
 * the call returns, so its results can be checked straight away, but the work must not wait for
 * the caller. standingSatellite builds satellites to put in the fake.
 */
#pragma once
// A stand-in for the application controller as the map views see it.

#include "maps/MapDataSource.h"
#include "platform/defaults.h"

#include <QStringList>

#include <thread>
#include <vector>

namespace zm::test {

class FakeMapSource : public MapDataSource {
 public:
  FakeMapSource() : settings(QStringLiteral("com.brambleworks.Zelmora")) {
    site.setPosition(0, 0, 0);
    site.show2DMapBoundaries = false;
    site.displayTrackList = true;
  }

  SiteRec& getSiteRec() override { return site; }
  Defaults& defaults() override { return settings; }
  SatellitePtr mainSatObj() override { return mainSat; }
  // Copies the list on each call, so a list already handed out keeps its length when the test
  // edits `tracked`.
  SatelliteListPtr trackedSatsArray() override { return std::make_shared<const SatelliteList>(tracked); }
  Lock* trackedSatsArrayLock() override { return &trackedLock; }
  // "Sun" is answered before the list is searched, giving null while `sun` is unset. Among
  // duplicate names the first tracked satellite wins.
  SatellitePtr findSatellite(const QString& name) override {
    if (name == "Sun") return sun;
    for (const auto& s : tracked)
      if (s->name() == name) return s;
    return nullptr;
  }
  double getCurrentTime() override { return currentTime; }
  CountryBoundariesPtr countryBoundaries() override { return boundaries; }
  CountryListPtr getCountries() override { return countries; }
  std::vector<MapLocation> mLocations() override { return locations; }
  std::vector<GridSquare> mGridsquares() override { return gridSquares; }
  std::optional<MapLocation> secondaryLocation() override { return secondLocation; }
  bool useSecondLocation() override { return useSecond; }
  bool fullScreenWindowVisible() override { return fullScreen; }
  void clearPreCalcText() override { ++preCalcCleared; }
  // Ignores the flag, so 90.0 gives "90s" either way.
  QString timeToAOSString(double seconds, bool) override { return QStringLiteral("%1s").arg(seconds); }
  bool appIsRunning(const QString& name) override {
    // Lets a test tell which thread asked. The vector has no lock, so calls must not overlap.
    checkThreads.push_back(std::this_thread::get_id());
    return runningApps.contains(name);
  }
  // The sun queue: another thread, joined at once.
  void postToSunQueue(std::function<void()> work) override { std::thread(std::move(work)).join(); }
  QString snapShotPath() override { return snapPath; }
  void playCameraShutter() override { ++shutters; }
  void beep() override { ++beeps; }
  void openSnapshot(const QString& path) override { opened << path; }

  SiteRec site;
  Defaults settings;
  SatellitePtr mainSat, sun;
  SatelliteList tracked;
  Lock trackedLock;
  double currentTime = 16000.5;
  CountryBoundariesPtr boundaries;
  CountryListPtr countries;
  std::vector<MapLocation> locations;
  std::vector<GridSquare> gridSquares;
  std::optional<MapLocation> secondLocation;
  bool useSecond = false;
  bool fullScreen = false;
  int preCalcCleared = 0;
  QStringList runningApps;
  std::vector<std::thread::id> checkThreads;
  QString snapPath;
  int shutters = 0, beeps = 0;
  QStringList opened;
};

// A satellite standing at a sub-satellite point (degrees, West longitude) at an altitude.
inline SatellitePtr standingSatellite(const QString& name, double latDegs, double lonWestDegs, double altitudeKm) {
  auto sat = std::make_shared<SatelliteObject>(name);
  sat->subSatPtLatitudeDegs = latDegs;
  sat->subSatPtLongitudeDegs = lonWestDegs;
  // The radian fields are separate from the degree fields and must be set with them: 90 degrees
  // gives about 1.5708.
  sat->subSatPtLatitudeRads = latDegs * M_PI / 180;
  sat->subSatPtLongitudeRads = lonWestDegs * M_PI / 180;
  sat->satAltitude = altitudeKm;
  sat->enabled = 1;
  sat->satKep.geostationary = true;  // no ground track unless a test asks for one
  sat->satKep.epochMeanMotion = 15;
  return sat;
}

}  // namespace zm::test
