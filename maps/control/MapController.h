#pragma once
// The application controller's map work: what the 2D map, the globe and the pass chart read of the
// shell (site, satellites, time, locations, boundaries, country labels), the periodic map task, the
// map options with their settings, the label scale factor, and the follow view's settings and timing.
//
// Threads: mapTask() and the follow step run on the map queue and touch only atomics there; every
// view and scene call is queued onto the main queue. Everything else runs on the main thread.

#include "maps/MapDataSource.h"
#include "maps/MapImageSets.h"
#include "maps/control/MapViews.h"
#include "maps/globe/GlobeScene.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace zm {

class AppShell;
class Locations;
class Sound;
class Quesa3DView;
class horizon_view;
class map_2D_view;
struct CountryLabelRow;
struct LocationsSnapshot;

class MapController final : public MapDataSource, public GlobeSource {
 public:
  MapController(AppShell& shell, MapViews& views);
  ~MapController() override;
  MapController(const MapController&) = delete;
  MapController& operator=(const MapController&) = delete;

  // The views this controller drives (any may be missing; tests run without some).
  void setViews(map_2D_view* map2D, Quesa3DView* quesaView, horizon_view* horizon);
  map_2D_view* map2Dview() const;
  Quesa3DView* quesaView() const;
  // The globe's view is made when the globe is first shown or its picture first asked for: its scene
  // library holds an OpenGL context, and with it the driver, which a 2D map never needs. The maker
  // builds and places the view; it is started at once when the maps already are.
  void setGlobeMaker(std::function<Quesa3DView*()> maker) { globeMaker_ = std::move(maker); }
  Quesa3DView* assureQuesaView();
  GlobeScene& globeScene() { return *scene_; }
  // The globe's view for a picture of it (snapshot, gateway upload), handed to `take`: the view is
  // made and its scene set up when they are not yet; while the Earth and moon images are still being
  // read, `take` runs once they are in (a frame drawn with them) or, past globePictureWaitSeconds,
  // with what there is (logged). Null when no globe can be made; never called once the controller
  // went. Main thread; nothing waits meanwhile.
  void whenGlobePictureReady(std::function<void(Quesa3DView*)> take);
  double globePictureWaitSeconds = 10.0;

  // Sources the lead wires once the other subsystems stand.
  void setLocations(const Locations* locations) { locations_ = locations; }
  using CountryRowsPtr = std::shared_ptr<const std::vector<CountryLabelRow>>;
  // The reference data's country labels ("countries.dat"); nothing while it still loads.
  void setCountryLabelSource(std::function<CountryRowsPtr()> source) { countrySource_ = std::move(source); }
  void setSecondObserver(std::optional<MapLocation> location, bool use) {
    secondObserver_ = std::move(location);
    useSecondObserver_ = use;
  }
  void setCountryBoundaries(CountryBoundariesPtr boundaries) { boundaries_ = std::move(boundaries); }
  // readCountryBoundaries at start-up: the shipped shapefile.
  void readCountryBoundaries();

  // Start-up: the settings of the map options, then the 2D map, the 3D view and the zoom limits.
  void loadMapPrefs();
  void startMaps();
  // The settings save writes these keys as well.
  void saveMapPrefs();

  // ---- The map task.
  void mapTask();
  void mapTask3DStep();
  // Copies the Track List under its lock for the views (main thread).
  void refreshTrackedSnapshot(const QString& caller);

  // ---- Map options (main thread). Each takes the state of its control.
  void siteMapsChanged(int orbitsIndex);
  void displayTrackListChanged(bool on);
  void fontSize2DChanged(int labelSizeIndex);
  void boundaries2DChanged(bool on);
  void resolutionChanged2D(int mapSetIndex);
  void flashMapProgress();
  void checkZoomLimits();
  void zoomedin();
  void zoomedout();
  void mapOptionsChanged(bool sun3D, const QString& fontScalingTitle);
  void resolutionChanged(int resolutionIndex);
  void mipMapsChanged(bool on);
  bool map2DSelected() const;
  bool map3DSelected() const;

  // Orbits of ground track for an index of the orbits pop-up.
  static double orbitsToDraw(int orbitsIndex, const SatelliteObject* mainSat);
  // The numeric label scale of a font-scaling title, or nothing for "Default", empty or not a number.
  static std::optional<double> fontScaleOfTitle(const QString& title);

  // ---- The follow view.
  // Stores the follow settings (the interval at least 2 s); the interval actually kept.
  double gePrefsChanged(bool enabled, double distanceKm, double tiltDegs, double updateSeconds);
  void googleEarth(double latitudeDegs, double longitudeEastDegs);
  // The follow step of the map task (map queue).
  void followStep();
  // The follow script for a point (latitude, East longitude, degrees) at the current distance and tilt.
  QString followScript(double latitudeDegs, double longitudeEastDegs) const;
  bool geEnabled() const { return _ge_enabled; }
  double geDistance() const { return _ge_distance; }
  double geTilt() const { return _ge_tilt; }
  double geUpdateSeconds() const { return _ge_update_seconds; }

  // Runs a follow script with the outside globe program; empty while no such program can be driven.
  std::function<QString(const QString& script)> runFollowScript;

  // ---- State of the option controls (main thread unless atomic).
  int m2DMapFrameWidth() const { return m2DMapFrameWidth_; }
  int mapSetIndex() const { return mapSet_; }
  // The 2D image sets the pop-up offers (sets with the same pictures as another once).
  const std::vector<MapSetChoice>& offeredMapSets() const { return mapSets_; }
  int labelSizeIndex() const { return labelSizeIndex_; }
  bool zoomInEnabled() const { return zoomInEnabled_; }
  bool zoomOutEnabled() const { return zoomOutEnabled_; }
  bool wantMipMapsValue() const { return _wantMipMaps; }
  QString preCalcText() const { return preCalcText_; }
  void setGlobeControls(const GlobeControls& controls) { controls_ = controls; }
  GlobeControls& controls() { return controls_; }
  void setResolutionIndex(int index) { resolutionIndex_ = index; }

  // ---- MapDataSource.
  SiteRec& getSiteRec() override;
  Defaults& defaults() override;
  SatellitePtr mainSatObj() override;
  SatelliteListPtr trackedSatsArray() override;
  Lock* trackedSatsArrayLock() override;
  SatellitePtr findSatellite(const QString& name) override;
  double getCurrentTime() override;
  CountryBoundariesPtr countryBoundaries() override { return boundaries_; }
  CountryListPtr getCountries() override;
  std::vector<MapLocation> mLocations() override;
  std::vector<GridSquare> mGridsquares() override;
  std::optional<MapLocation> secondaryLocation() override { return secondObserver_; }
  bool useSecondLocation() override { return useSecondObserver_; }
  bool fullScreenWindowVisible() override { return views_.fullScreenVisible(); }
  void clearPreCalcText() override;
  QString timeToAOSString(double seconds, bool withSeconds) override;
  bool appIsRunning(const QString& name) override;
  std::function<bool(const QString&)> appRunningCheck() override;
  void postToSunQueue(std::function<void()> work) override;
  QString snapShotPath() override;
  void playCameraShutter() override;
  void beep() override;
  void openSnapshot(const QString& path) override;

  // ---- GlobeSource.
  bool startUpComplete() override;
  bool newSatellite() override;
  void setNewSatellite(bool value) override;
  GlobeControls globeControls() override { return controls_; }
  double throbBrightnes() override;
  bool showSun() override { return _showSun; }
  bool inhibit3DSunlight() override { return _inhibit3DSunlight; }
  double mTimeBaseSecs() override;
  QStringList locationMarkerNames() override;
  double getScalingFactor() override;
  QString fontScalingSelection() override { return _fontScalingSelection; }
  double map3DWindowBackingScaleFactor() override;
  int resolutionIndex() override { return resolutionIndex_; }
  bool wantMipMaps() override { return _wantMipMaps; }
  void setPreCalcText(const QString& text) override;

  // The night shade off and on again (the element update at start-up).
  void setInhibitSunShadow(bool inhibit);

  // Counters for the task's work, read by tests.
  long displays2DQueued() const { return displays2DQueued_; }
  long steps3DQueued() const { return steps3DQueued_; }

 private:
  void post(std::function<void()> task);
  void applyLocationMarkers();
  // The location list as it stands (a reload replaces it whole); nothing without a list.
  std::shared_ptr<const LocationsSnapshot> locationsSnapshot() const;

  AppShell& shell_;
  MapViews& views_;
  std::unique_ptr<GlobeScene> scene_;
  QPointer<map_2D_view> map2Dview_;
  QPointer<Quesa3DView> quesaView_;
  std::function<Quesa3DView*()> globeMaker_;
  bool mapsStarted_ = false;
  QPointer<horizon_view> horizon_;
  const Locations* locations_ = nullptr;
  std::shared_ptr<const LocationsSnapshot> appliedMarkers_;
  std::function<CountryRowsPtr()> countrySource_;
  CountryRowsPtr convertedRows_;
  CountryListPtr countries_;
  std::optional<MapLocation> secondObserver_;
  bool useSecondObserver_ = false;
  CountryBoundariesPtr boundaries_;

  std::mutex trackedMutex_;
  SatelliteListPtr tracked_ = std::make_shared<const SatelliteList>();

  // Option state.
  int m2DMapFrameWidth_ = 1024;
  int mapSet_ = 0;
  std::vector<MapSetChoice> mapSets_;
  int labelSizeIndex_ = 2;
  bool zoomInEnabled_ = true, zoomOutEnabled_ = false;
  std::atomic<bool> _showSun{true};
  std::atomic<bool> _wantMipMaps{false};
  std::atomic<bool> _inhibit3DSunlight{false};
  QString _fontScalingSelection = QStringLiteral("Default");
  int resolutionIndex_ = 0;
  GlobeControls controls_;
  QString preCalcText_;
  std::unique_ptr<Sound> cameraShutter_;

  // Follow view.
  std::atomic<bool> _ge_enabled{false};
  std::atomic<double> _ge_distance{2000.0};
  std::atomic<double> _ge_tilt{0.0};
  std::atomic<double> _ge_update_seconds{5.0};
  std::atomic<double> _lastGoogleEarthUpdate{0.0};
  std::atomic<bool> noFollowProgramLogged_{false};

  std::atomic<bool> step3DPending_{false};
  std::atomic<long> displays2DQueued_{0};
  std::atomic<long> steps3DQueued_{0};
  std::shared_ptr<std::atomic<bool>> alive_;
};

}  // namespace zm
