/*
 * Connects the 2D map, the globe and the follow script to the application's state, and keeps the
 * map options in step with the stored settings. The periodic tick enters at mapTask on the map
 * queue, which queues a globe step or a 2D redraw onto the main queue, depending on the selected
 * tab. Before drawing, the main thread copies the satellite list, so the views can read a snapshot
 * instead of holding the list's lock. Work put on the main queue checks a shared alive flag before
 * it touches the controller. loadMapPrefs has to run before startMaps, which hands the loaded
 * width and image set to the 2D view.
 */
#include "maps/control/MapController.h"

#include "shell/Announcements.h"
#include "shell/AppShell.h"
#include "shell/Locations.h"
#include "shell/SettingsLimits.h"
#include "contacts/reference/ReferenceFiles.h"
#include "foundation/FileHelpers.h"
#include "maps/CountryBoundaries.h"
#include "maps/globe/GlobeModels.h"
#include "maps/ui/Quesa3DView.h"
#include "maps/ui/horizon_view.h"
#include "maps/ui/map_2D_view.h"
#include "platform/bus.h"
#include "platform/defaults.h"
#include "platform/dispatch.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/sound.h"

#include <QApplication>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zm {

namespace {

// Zooming doubles or halves the width, so from 1024 the steps are 2048, 4096 and 8192.
constexpr int kMinMapWidth = 1024;
constexpr int kMaxMapWidth = 8192;
constexpr double k2DRedrawSeconds = 0.5;
// Timer ticks land a hair early; a tick due at 0.5 s still counts as 0.5 s.
constexpr double kTickSlackSeconds = 0.001;
// Applied both to the stored interval at start-up and to a changed one, so a stored 0.5 becomes
// 2.0.
constexpr double kMinFollowSeconds = 2.0;

}  // namespace

// The scene receives this object while the members declared after scene_ are not yet constructed,
// so its constructor must not call back into them.
MapController::MapController(AppShell& shell, MapViews& views)
    : shell_(shell), views_(views), scene_(std::make_unique<GlobeScene>(this, this)), alive_(std::make_shared<std::atomic<bool>>(true)) {}

// Tasks still waiting on the main queue hold only a weak reference to this flag; they find it
// false or gone and drop out without using the dead controller.
MapController::~MapController() { *alive_ = false; }

// The views are not owned: they are kept in QPointers, which turn null when a view is deleted.
// This is why each use tests the pointer first.
void MapController::setViews(map_2D_view* map2D, Quesa3DView* quesaView, horizon_view* horizon) {
  map2Dview_ = map2D;
  quesaView_ = quesaView;
  horizon_ = horizon;
}

map_2D_view* MapController::map2Dview() const { return map2Dview_; }
Quesa3DView* MapController::quesaView() const { return quesaView_; }

// Returns the existing globe view or makes it on first need. Without a maker, or when the maker
// returns null, the result is null and a later call tries again.
Quesa3DView* MapController::assureQuesaView() {
  if (quesaView_ || !globeMaker_) return quesaView_;
  quesaView_ = globeMaker_();
  // Before the maps are started the new view is left alone; startMaps starts it then.
  if (quesaView_ && mapsStarted_) quesaView_->start3DMapController();
  return quesaView_;
}

void MapController::whenGlobePictureReady(std::function<void(Quesa3DView*)> take) {
  Quesa3DView* view = assureQuesaView();
  // A globe made just now: its first step sets up the scene and starts reading its images.
  if (view && !scene_->record().inited && shell_.app._startUpComplete) mapTask3DStep();
  GlobeTextureLoader& loader = scene_->textures();
  // With no view or nothing left to read, take runs at once, inside this call. Callers must
  // therefore cope with both an immediate and a later callback.
  if (!view || loader.pending() == 0) {
    take(view);
    return;
  }
  // Shared by the two callbacks below; whichever comes first sets done, and the other then does
  // nothing.
  struct Wait {
    std::function<void(Quesa3DView*)> take;
    bool done = false;
  };
  auto wait = std::make_shared<Wait>(Wait{std::move(take)});
  std::weak_ptr<std::atomic<bool>> alive = alive_;
  const double bound = globePictureWaitSeconds;
  auto finish = [this, alive, wait, bound](bool imagesIn) {
    const auto a = alive.lock();
    // The alive test comes first because everything after it may use this.
    if (!a || !*a || wait->done) return;
    wait->done = true;
    if (!imagesIn)
      logLine(QStringLiteral("globePicture:the globe's images are not read after %1 s; the picture is taken without them")
                  .arg(bound));
    // Read again instead of using the view from above: it may have been deleted during the wait,
    // and take then gets null.
    Quesa3DView* now = quesaView_;
    if (now) {
      // A scene's first update sets the lights only for the next one.
      if (now->lastUpdate().toMSecsSinceEpoch() == 0) now->drawQD3D();
      now->drawQD3D();  // the last frame went without the images
    }
    // Emptying the shared slot frees what take captured once it has run, although the timer may
    // keep the Wait record until its time is up.
    std::exchange(wait->take, {})(now);
  };
  // Both paths are armed together, so a read that never finishes still leads to a picture after
  // the bound.
  loader.whenIdle([finish] { finish(true); });
  mainQueue().postAfter(bound, [finish] { finish(false); });
}

// Queues a task for the main thread that is dropped if the controller has gone by the time it is
// due. Usable from the map queue.
void MapController::post(std::function<void()> task) {
  std::weak_ptr<std::atomic<bool>> alive = alive_;
  mainQueue().post([alive, task = std::move(task)] {
    const auto a = alive.lock();
    if (a && *a) task();
  });
}

// ---- start-up and settings

void MapController::readCountryBoundaries() {
  // The zm:: is needed: the unqualified name would find this method and call it again without end.
  boundaries_ = std::make_shared<const CountryBoundaries>(zm::readCountryBoundaries());
}

void MapController::loadMapPrefs() {
  Defaults& d = shell_.defaults;
  SiteRec& site = getSiteRec();
  if (d.contains("display2DTrackList")) site.displayTrackList = d.boolForKey("display2DTrackList");
  if (const auto index = storedIndex(d, "labelfont2d")) labelSizeIndex_ = *index;
  // Index 0 is 9 points; the default index 2 gives 11.
  site.label2DFontSize = labelSizeIndex_ + 9.0;
  if (d.contains("map_2D_boundaries")) site.show2DMapBoundaries = d.boolForKey("map_2D_boundaries");
  // A stored set that is no longer offered stands for the offered set with the same pictures.
  mapSets_ = zm::offeredMapSets(globeImagesFolder());
  // Needs mapSets_ from the step before, since the stored index is matched against the offered
  // sets.
  mapSet_ = offeredMapSetFor(indexSetting(d, "mapSet", kMapSetCount), mapSets_, globeImagesFolder());
  _showSun = d.boolForKey("want_3D_sun", true);
  _wantMipMaps = d.boolForKey("want_mip_maps", false);
  _fontScalingSelection = titleSetting(d, "font_scaling");
  _ge_enabled = d.boolForKey("wants_GoogleEarth", false);
  // A missing follow number leaves the member's initial value: 2000 km, tilt 0 and 5 seconds.
  if (const auto v = storedNumber(d, "ge_distance")) _ge_distance = *v;
  if (const auto v = storedNumber(d, "ge_tilt")) _ge_tilt = *v;
  if (const auto v = storedNumber(d, "ge_update_seconds")) _ge_update_seconds = std::max(*v, kMinFollowSeconds);
  m2DMapFrameWidth_ = titleSetting(d, "map_2d_width").toInt();
  // The globe's choices and the ground track's length; a control whose key was never written keeps
  // its own setting.
  if (const auto index = storedIndex(d, "qnumorbits")) site.orbitsIndex = *index;
  if (const auto index = storedIndex(d, "qcameraPOV")) controls_.povIndex = *index;
  if (const auto index = storedIndex(d, "labelfont3D")) controls_.label3DFontIndex = *index;
  if (const auto index = storedIndex(d, "qresolution", kEarthImageCount)) resolutionIndex_ = *index;
  if (d.contains("qcameraDistance")) {
    // A stored 0 is the older form of "never set".
    const double distance = d.doubleForKey("qcameraDistance") == 0.0 ? 2.2 : numberSetting(d, "qcameraDistance");
    controls_.cameraDistance = distance;
  }
  // Runs after the orbits index is loaded; the site and the globe's record each keep a copy of the
  // number and must agree.
  site.numOrbitsToTrack = orbitsToDraw(site.orbitsIndex, mainSatObj().get());
  scene_->record().numOrbitsToTrack = site.numOrbitsToTrack;
}

void MapController::startMaps() {
  // Taken before the views start, so that their first frame already has the satellite list.
  refreshTrackedSnapshot(QStringLiteral("startMaps"));
  if (map2Dview_) map2Dview_->start2DMap(m2DMapFrameWidth_, mapSet_);
  // From here on assureQuesaView starts a globe made later by itself.
  mapsStarted_ = true;
  if (quesaView_) quesaView_->start3DMapController();
  checkZoomLimits();
  shell_.app.newSatellite = true;
}

// Writes the options read by loadMapPrefs except the sun, mip map and follow settings, which their
// own change handlers store at once. The zoom width, the orbits index and the globe's controls are
// stored only here, so a change to them lasts only if this runs.
void MapController::saveMapPrefs() {
  Defaults& d = shell_.defaults;
  const SiteRec& site = getSiteRec();
  d.setValue("display2DTrackList", static_cast<bool>(site.displayTrackList));
  d.setValue("labelfont2d", labelSizeIndex_);
  d.setValue("map_2D_boundaries", static_cast<bool>(site.show2DMapBoundaries));
  d.setValue("mapSet", mapSet_);
  d.setValue("font_scaling", _fontScalingSelection);
  // The start-up reads the width back from here.
  d.setValue("map_2d_width", m2DMapFrameWidth_);
  d.setValue("qnumorbits", static_cast<int>(site.orbitsIndex));
  d.setValue("qcameraPOV", controls_.povIndex);
  d.setValue("labelfont3D", controls_.label3DFontIndex);
  d.setValue("qresolution", resolutionIndex_);
  d.setValue("qcameraDistance", static_cast<float>(controls_.cameraDistance));
}

// ---- the map task

void MapController::mapTask() {
  // Comes before the tab is looked at, so following goes on whichever tab is shown; it makes its
  // own start-up and quitting checks.
  followStep();
  AppController& app = shell_.app;
  if (!app._startUpComplete || app.program_quitting || app.program_reloading) return;
  const long tab = app._mapTab;
  if (tab == 1) {
    // One step waits on the main queue at a time; a busy main thread is not flooded with frames.
    if (step3DPending_.exchange(true)) return;
    ++steps3DQueued_;
    post([this] {
      // Cleared before the step runs, so a tick that arrives during a long step can queue the next
      // one instead of being lost.
      step3DPending_ = false;
      mapTask3DStep();
    });
  } else if (tab == 0) {
    const double now = scheduler().wallNow();
    // With the slack a tick after 0.4995 s redraws, while one after 0.4 s waits. While the time is
    // being slid, every tick redraws.
    if (now - app._last2DMapUpdate >= k2DRedrawSeconds - kTickSlackSeconds || app._timeSliding) {
      ++displays2DQueued_;
      post([this] {
        refreshTrackedSnapshot(QStringLiteral("mapTask"));
        if (map2Dview_) map2Dview_->display2D();
      });
      // Stamped when the redraw is queued, so the interval does not depend on how soon the main
      // thread gets to it.
      app._last2DMapUpdate = now;
    }
  }
}

void MapController::mapTask3DStep() {
  refreshTrackedSnapshot(QStringLiteral("mapTask"));
  // Goes before the scene's step, because new markers set the flag that has the labels remade in
  // that same frame.
  applyLocationMarkers();
  // The globe's tab is selected: its view is wanted now.
  if (!assureQuesaView()) {
    setPreCalcText(QStringLiteral("3D Not Available"));
    return;
  }
  scene_->mapTask3DStep(quesaView_);
}

// Copies the list under its own lock, releases that, and only then swaps the pointer under
// trackedMutex_. The two locks are never held together here, and a reader with the previous copy
// keeps it intact.
void MapController::refreshTrackedSnapshot(const QString& caller) {
  SatelliteListPtr copy;
  {
    TimedLockGuard guard(shell_.app.trackedSatsArrayLock(), caller, QStringLiteral("trackedArray"));
    if (!guard) return;  // the last copy stands for this frame
    copy = std::make_shared<const SatelliteList>(shell_.app.trackedSatsArray());
  }
  std::lock_guard<std::mutex> lock(trackedMutex_);
  tracked_ = std::move(copy);
}

// ---- map options

double MapController::orbitsToDraw(int orbitsIndex, const SatelliteObject* mainSat) {
  // Index 6 uses the mean motion, in revolutions per day: a satellite with 15.5 draws 15.5 orbits,
  // and no main satellite gives 0. An unknown index draws one orbit.
  switch (orbitsIndex) {
    case 0: return 0.5;
    case 1: return 1.0;
    case 2: return 2.0;
    case 3: return 3.0;
    case 4: return 5.0;
    case 5: return 10.0;
    case 6: return mainSat ? static_cast<double>(mainSat->satKep.epochMeanMotion) : 0.0;  // one day of orbits
    default: return 1.0;
  }
}

void MapController::siteMapsChanged(int orbitsIndex) {
  SiteRec& site = getSiteRec();
  site.orbitsIndex = orbitsIndex;
  const SatellitePtr main = mainSatObj();
  double orbits = orbitsToDraw(orbitsIndex, main.get());
  // The mean motion comes from the satellite's elements and may be unusable; a NaN or negative
  // value draws no track.
  if (!std::isfinite(orbits) || orbits < 0) orbits = 0;
  site.numOrbitsToTrack = orbits;
  scene_->record().numOrbitsToTrack = orbits;
}

void MapController::displayTrackListChanged(bool on) {
  getSiteRec().displayTrackList = on;
  shell_.defaults.setValue("display2DTrackList", on);
}

void MapController::fontSize2DChanged(int labelSizeIndex) {
  // A control with no selection can report -1; it counts as index 0, the 9 point size.
  labelSizeIndex_ = std::max(0, labelSizeIndex);
  getSiteRec().label2DFontSize = labelSizeIndex_ + 9.0;
  if (map2Dview_) map2Dview_->setSatLabelFonts();
  shell_.defaults.setValue("labelfont2d", labelSizeIndex_);
}

void MapController::boundaries2DChanged(bool on) {
  getSiteRec().show2DMapBoundaries = on;
  shell_.defaults.setValue("map_2D_boundaries", on);
}

void MapController::resolutionChanged2D(int mapSetIndex) {
  mapSet_ = std::max(0, mapSetIndex);
  if (map2Dview_) {
    map2Dview_->setMapWidth(m2DMapFrameWidth_, mapSet_);
    map2Dview_->display2D();
  }
  shell_.defaults.setValue("mapSet", mapSet_);
}

void MapController::flashMapProgress() {
  std::weak_ptr<std::atomic<bool>> alive = alive_;
  post([this, alive] {
    views_.mapProgress(true);
    // This delayed half does not go through post(), so it has to test the alive flag itself: the
    // controller may go within the 4 seconds.
    mainQueue().postAfter(4.0, [this, alive] {
      const auto a = alive.lock();
      if (a && *a) views_.mapProgress(false);
    });
  });
}

// At 1024 only zooming in is enabled, at 8192 only zooming out, and at 2048 or 4096 both. Has to
// follow each change of the width.
void MapController::checkZoomLimits() {
  zoomInEnabled_ = m2DMapFrameWidth_ < kMaxMapWidth;
  zoomOutEnabled_ = m2DMapFrameWidth_ > kMinMapWidth;
  views_.zoomLimitsChanged(zoomInEnabled_, zoomOutEnabled_);
}

void MapController::zoomedin() {
  // The buttons are disabled at the limits; a call past them changes nothing.
  if (m2DMapFrameWidth_ >= kMaxMapWidth) {
    checkZoomLimits();
    return;
  }
  flashMapProgress();
  m2DMapFrameWidth_ *= 2;
  if (map2Dview_) map2Dview_->setMapWidth(m2DMapFrameWidth_, mapSet_);
  checkZoomLimits();
  if (map2Dview_) map2Dview_->display2D();
}

void MapController::zoomedout() {
  // At the smallest width the call only reports the limits again, without a progress flash or a
  // redraw.
  if (m2DMapFrameWidth_ <= kMinMapWidth) {
    checkZoomLimits();
    return;
  }
  flashMapProgress();
  m2DMapFrameWidth_ /= 2;
  if (map2Dview_) map2Dview_->setMapWidth(m2DMapFrameWidth_, mapSet_);
  checkZoomLimits();
  if (map2Dview_) map2Dview_->display2D();
}

void MapController::mapOptionsChanged(bool sun3D, const QString& fontScalingTitle) {
  _showSun = sun3D;
  shell_.defaults.setValue("want_3D_sun", sun3D);
  scene_->record().showTermAndGrey = sun3D;
  _fontScalingSelection = fontScalingTitle;
  shell_.defaults.setValue("font_scaling", fontScalingTitle);
  // Set even when the window is hidden, so the globe's labels are remade with the new scale at its
  // next frame.
  shell_.app.newSatellite = true;
  // The settings are already stored above; only drawing is skipped for a hidden window.
  if (!views_.mainWindowVisible()) return;
  if (shell_.app._mapTab == 1) {
    scene_->record().retinaFactor = getScalingFactor();
    if (quesaView_) quesaView_->display3D();
  } else if (shell_.app._mapTab == 0) {
    if (map2Dview_) map2Dview_->display2D();
  }
}

void MapController::resolutionChanged(int resolutionIndex) {
  // Not written to the settings here; saveMapPrefs stores it.
  resolutionIndex_ = std::max(0, resolutionIndex);
  // Before the scene is set up there is no Earth to replace; it is loaded with these choices.
  if (!scene_->record().inited) return;
  scene_->resolutionChanged(resolutionIndex_, _wantMipMaps);
  if (quesaView_) quesaView_->display3D();
}

void MapController::mipMapsChanged(bool on) {
  _wantMipMaps = on;
  shell_.defaults.setValue("want_mip_maps", on);
  // As with the resolution, the stored choice is enough until the scene exists.
  if (!scene_->record().inited) return;
  scene_->resolutionChanged(resolutionIndex_, on);
  if (quesaView_) quesaView_->display3D();
}

bool MapController::map2DSelected() const { return shell_.app._mapTab == 0; }
bool MapController::map3DSelected() const { return shell_.app._mapTab == 1; }

// "1.5" gives 1.5 and " 2 " gives 2.0; "Default", "0", "-1" and "abc" give nothing, which lets
// getScalingFactor fall back to the screen's factor.
std::optional<double> MapController::fontScaleOfTitle(const QString& title) {
  const QString t = title.trimmed();
  if (t.isEmpty() || t == QLatin1String("Default")) return std::nullopt;
  bool ok = false;
  const double v = t.toDouble(&ok);
  // A title that is not a positive number would draw labels of no size: the screen's factor instead.
  if (!ok || !std::isfinite(v) || v <= 0) return std::nullopt;
  return v;
}

double MapController::getScalingFactor() {
  if (const auto scale = fontScaleOfTitle(_fontScalingSelection)) return *scale;
  return map3DWindowBackingScaleFactor();
}

double MapController::map3DWindowBackingScaleFactor() {
  const double f = views_.backingScaleFactor();
  // A missing or unusable screen factor becomes 1.0, so labels keep a visible size.
  return std::isfinite(f) && f > 0 ? f : 1.0;
}

// ---- the follow view

double MapController::gePrefsChanged(bool enabled, double distanceKm, double tiltDegs, double updateSeconds) {
  // The finite test is needed besides the comparison, because NaN < 2.0 is false and would slip
  // through. An interval of 1 is raised to 2, and the caller gets the kept value back to show.
  if (!std::isfinite(updateSeconds) || updateSeconds < kMinFollowSeconds) updateSeconds = kMinFollowSeconds;
  // An unusable distance or tilt leaves the current one in force.
  if (!std::isfinite(distanceKm)) distanceKm = _ge_distance;
  if (!std::isfinite(tiltDegs)) tiltDegs = _ge_tilt;
  _ge_enabled = enabled;
  _ge_distance = distanceKm;
  _ge_tilt = tiltDegs;
  _ge_update_seconds = updateSeconds;
  Defaults& d = shell_.defaults;
  d.setValue("wants_GoogleEarth", enabled);
  d.setValue("ge_distance", distanceKm);
  d.setValue("ge_tilt", tiltDegs);
  d.setValue("ge_update_seconds", updateSeconds);
  // Lets the message about a missing follow program appear once more after the settings change.
  noFollowProgramLogged_ = false;
  return updateSeconds;
}

// The distance is kept in kilometres but written in metres: 2000 becomes 2000000. The tilt needs
// load() because an atomic cannot be passed to a variadic function.
QString MapController::followScript(double latitudeDegs, double longitudeEastDegs) const {
  return QString::asprintf(
      "Tell application \"Google Earth Pro\"\nSetViewInfo{latitude:%f,longitude:%f,distance:%f,tilt:%f,azimuth:0.0} "
      "speed 0.125\nend tell\n",
      latitudeDegs, longitudeEastDegs, _ge_distance * 1000.0, _ge_tilt.load());
}

void MapController::googleEarth(double latitudeDegs, double longitudeEastDegs) {
  // Exactly 0, 0 runs no script and only beeps. The beep is queued because the follow step calls
  // this on the map queue.
  if (latitudeDegs == 0.0 && longitudeEastDegs == 0.0) {
    post([this] { beep(); });
    return;
  }
  const QString script = followScript(latitudeDegs, longitudeEastDegs);
  if (!runFollowScript) {
    // Nothing on this system drives an outside globe program; said once per setting of the switch.
    if (!noFollowProgramLogged_.exchange(true)) logLine("googleEarth:no follow program available");
    return;
  }
  const QString result = runFollowScript(script);
  // An empty result is not logged; otherwise the script is logged with it, so the two can be
  // compared.
  if (!result.isEmpty()) {
    logLine(QStringLiteral("googleEarth:script:[%1]").arg(script));
    logLine(QStringLiteral("googleEarth:result:[%1]").arg(result));
  }
}

void MapController::followStep() {
  AppController& app = shell_.app;
  if (!_ge_enabled || !app._startUpComplete || app.program_quitting || app.program_reloading) return;
  const SatellitePtr main = app.mainSatObj();
  if (!main) return;
  const double now = scheduler().wallNow();
  // Strictly more than the interval has to pass; an elapsed time equal to it still waits for the
  // next tick.
  if (now - _lastGoogleEarthUpdate <= _ge_update_seconds) return;
  // The longitude is counted westward from 0 to 360, while the script wants East positive: 200
  // becomes 160 East, and 75 becomes -75.
  const double w = main->subSatPtLongitudeDegs;
  googleEarth(main->subSatPtLatitudeDegs, w > 180 ? 360 - w : -w);
  // Stamped whatever googleEarth did, so the beep for 0, 0 also comes at most once per interval.
  _lastGoogleEarthUpdate = now;
}

// ---- MapDataSource

SiteRec& MapController::getSiteRec() { return shell_.app.getSiteRec(); }
Defaults& MapController::defaults() { return shell_.defaults; }
SatellitePtr MapController::mainSatObj() { return shell_.app.mainSatObj(); }

// The lock covers only the copy of the pointer; the caller then reads its list without a lock,
// even if a newer one replaces it.
SatelliteListPtr MapController::trackedSatsArray() {
  std::lock_guard<std::mutex> lock(trackedMutex_);
  return tracked_;
}

Lock* MapController::trackedSatsArrayLock() { return shell_.app.trackedSatsArrayLock(); }
SatellitePtr MapController::findSatellite(const QString& name) { return shell_.app.findSatellite(name); }
double MapController::getCurrentTime() { return shell_.app.getCurrentTime(); }

CountryListPtr MapController::getCountries() {
  const CountryRowsPtr rows = countrySource_ ? countrySource_() : nullptr;
  // While the reference data is still loading there are no labels, and the last converted list
  // stays cached.
  if (!rows || rows->empty()) return nullptr;
  // The rows are converted again only when the source hands out a different object. Holding
  // convertedRows_ keeps the old rows alive, so a new set cannot reuse their address and be
  // mistaken for them.
  if (rows != convertedRows_) {
    auto list = std::make_shared<CountryList>();
    list->reserve(rows->size());
    for (const CountryLabelRow& r : *rows) {
      country c;
      c.abbreviation = r.abbreviation;
      c.country = r.country;
      c.latitude = r.latitude;
      c.longitude = r.longitude;
      list->push_back(std::move(c));
    }
    countries_ = std::move(list);
    convertedRows_ = rows;
  }
  return countries_;
}

std::shared_ptr<const LocationsSnapshot> MapController::locationsSnapshot() const {
  return locations_ ? locations_->snapshot() : nullptr;
}

std::vector<MapLocation> MapController::mLocations() {
  std::vector<MapLocation> out;
  if (const auto snap = locationsSnapshot()) {
    out.reserve(snap->locations.size());
    // A location without a name is shown under its city.
    for (const Location& l : snap->locations) out.push_back({l.name.isEmpty() ? l.city : l.name, l.latDegs, l.lonDegs});
  }
  return out;
}

std::vector<GridSquare> MapController::mGridsquares() {
  const auto snap = locationsSnapshot();
  return snap ? snap->gridSquares : std::vector<GridSquare>();
}

QStringList MapController::locationMarkerNames() {
  const auto snap = locationsSnapshot();
  return snap ? snap->locationMarkerNames : QStringList();
}

void MapController::applyLocationMarkers() {
  const auto snap = locationsSnapshot();
  // Compares snapshots by identity, so the work is done once per location list rather than in each
  // globe step.
  if (!snap || snap == appliedMarkers_) return;
  appliedMarkers_ = snap;
  _documentRecord& rec = scene_->record();
  // The record's arrays have a fixed number of places; markers beyond it are left out.
  const int count = std::min<int>(static_cast<int>(snap->markers.size()), kGlobeCityMarkers);
  for (int i = 0; i < count; ++i) {
    const GlobeMarker& m = snap->markers[static_cast<size_t>(i)];
    rec.fCityPoint[i].point = {m.point[0], m.point[1], m.point[2]};
    rec.fCityLabelsPoint[i] = {m.label[0], m.label[1], m.label[2]};
  }
  // Entries past this count may still hold an earlier list's points and must not be read.
  rec.numLocationMarkers = count;
  shell_.app.newSatellite = true;  // the labels are made anew at the next frame
}

void MapController::clearPreCalcText() {
  if (!preCalcText_.isEmpty()) setPreCalcText(QString());
}

void MapController::setPreCalcText(const QString& text) {
  // mapTask3DStep sets the same text at every step while no globe can be made; this keeps the
  // views from being told each time.
  if (text == preCalcText_) return;
  preCalcText_ = text;
  views_.preCalcTextChanged(text);
}

// The argument order is reversed between the two functions. Since bool and double convert into
// each other, a mix-up would still compile.
QString MapController::timeToAOSString(double seconds, bool withSeconds) { return zm::timeToAOSString(withSeconds, seconds); }

namespace {
// The maps only need to know whether the companion is there: its name on the bus, not its version.
bool nameOnTheBus(const QString& name) { return !name.isEmpty() && bus::nameIsOwned(name); }
}  // namespace

bool MapController::appIsRunning(const QString& name) { return nameOnTheBus(name); }

// Returns a plain function that holds no reference to this controller, so the caller may keep it
// longer than the controller lives.
std::function<bool(const QString&)> MapController::appRunningCheck() { return nameOnTheBus; }

void MapController::postToSunQueue(std::function<void()> work) {
  // Unlike post(), this adds no alive check; the work itself must see to it that what it uses
  // still exists.
  shell_.app.zmfc_sun_calculations_queue().post(std::move(work));
}

QString MapController::snapShotPath() { return shell_.app.snapShotPath(); }

void MapController::playCameraShutter() {
  const QString path = paths::resourcesFolder() + QStringLiteral("/sounds/camera_shutter.wav");
  if (!QFileInfo::exists(path)) return;
  // Made at the first shutter and kept for later ones; a missing file stays silent.
  if (!cameraShutter_) cameraShutter_ = std::make_unique<Sound>(path);
  cameraShutter_->play();
}

void MapController::beep() {
  // QApplication::beep needs a widget application, so under a plain QCoreApplication, or with
  // none, this does nothing.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

void MapController::openSnapshot(const QString& path) { openFileWithApp(path, QStringLiteral("Preview")); }

// ---- GlobeSource

bool MapController::startUpComplete() { return shell_.app._startUpComplete; }
bool MapController::newSatellite() { return shell_.app.newSatellite; }
void MapController::setNewSatellite(bool value) { shell_.app.newSatellite = value; }
double MapController::throbBrightnes() { return shell_.loop.throbBrightness(); }
double MapController::mTimeBaseSecs() { return shell_.app.mTimeBaseSecs; }

void MapController::setInhibitSunShadow(bool inhibit) {
  // The globe reads this flag through inhibit3DSunlight, whereas the 2D view has to be told
  // directly.
  _inhibit3DSunlight = inhibit;
  if (map2Dview_) map2Dview_->setInhibitSunShadow(inhibit);
}

}  // namespace zm
