/*
 * Ties the satellite table to the shell, the orbit controller and the main window, and carries out
 * edits of a satellite's modes. The constructor builds the table and points its callbacks back
 * here; loadTrackList fills the rows before startUp brings the table up. Mode edits change the
 * data first and then have the table and the horizon view redrawn. Work posted to the main queue
 * carries a weak copy of alive_ and does nothing once this object is gone.
 */
#include "orbit/ui/TrackListAttach.h"

#include "shell/AppShell.h"
#include "foundation/TimedLock.h"
#include "foundation/ui/WindowHost.h"
#include "orbit/control/OrbitController.h"
#include "platform/defaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/Scheduler.h"
#include "platform/log.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace zm {

TrackListSubsystem::TrackListSubsystem(AppShell& shell, OrbitController& orbit, ui::WindowHost& window)
    : shell_(shell), orbit_(orbit), window_(window) {
  table_ = std::make_unique<SatelliteTableController>(shell, orbit, window.trackListHorizonTabs(),
                                                      window.trackListCheckBox(), window.hostWindow());
  SatelliteTableController* table = table_.get();
  // The callbacks hold a bare this: table_ is owned here and declared after beep and the
  // references, so it is destroyed before them.
  table->beep = [this] { doBeep(); };
  table->modesUpdated = [this] { modesUpdated(); };
  table->modeFileChanged = [&orbit] { orbit.modeFileChanged(); };
  table->openModesEditorFor = [this](const QString& name) { openModesEditorFor(name); };
  window.topMenu(QObject::tr("&View"))->addAction(table->viewMenuDetachTrackListMenuItem());
}

TrackListSubsystem::~TrackListSubsystem() {
  alive_.reset();
}

void TrackListSubsystem::loadTrackList() { table_->loadTableTracklist(); }

void TrackListSubsystem::startUp() {
  table_->startUp();
  if (shell_.defaults.boolForKey("detached_track_list", false)) table_->detachTrackList();
}

void TrackListSubsystem::satellitePopUpChanged() {
  // Copied before posting: reading alive_ through this inside the lambda would already touch an
  // object that may be gone.
  std::weak_ptr<int> alive = alive_;
  mainQueue().post([this, alive] {
    if (alive.lock()) table_->fillSatellitePopUp();
  });
}

void TrackListSubsystem::reloadTrackList() {
  if (mainQueue().isMainThread()) {
    // The caller rebuilds the tracked list next.
    table_->loadTableTracklist();
    return;
  }
  // The rows are the main thread's; the tracked flags they set are only complete once they are
  // rebuilt, so the tracked list is rebuilt again after them.
  std::weak_ptr<int> alive = alive_;
  mainQueue().post([this, alive] {
    if (!alive.lock()) return;
    table_->loadTableTracklist();
    shell_.selection.updateTrackedArray();
  });
}

void TrackListSubsystem::updateSatelliteRecord(const QString& name) {
  threadCheckWarning();
  OrbitController& orbit = orbit_;
  // An unknown name skips only this step; the redraws and modeFileChanged below still run.
  if (const SatellitePtr sat = shell_.state.findSatellite(name)) orbit.setSatObjectWithModes(*sat);
  table_->updateTrackList();
  shell_.ports.maps.updateHorizonView();
  orbit.modeFileChanged();
}

void TrackListSubsystem::deleteSatelliteMode(const QString& name) {
  OrbitController& orbit = orbit_;
  const ModePtr mode = orbit.findSatMode(name);
  if (!mode) {
    logLine(QStringLiteral("deleteSatelliteMode: Could not find: %1").arg(name));
    doBeep();
    return;
  }
  logLine(QStringLiteral("deleteSatelliteMode: %1").arg(name));
  // The list and its index by upper-cased name lose the entry together.
  ModesCatalogue& modes = shell_.app.satelliteModes();
  // A copy, taken before clear() empties the catalogue: with entries A, B, C and B deleted, A and
  // C are added again in that order.
  const std::vector<ModePtr> kept = modes.satelliteModes();
  modes.clear();
  for (const ModePtr& m : kept)
    if (m != mode) modes.add(m);
  modesUpdated();
  orbit.modeFileChanged();
  table_->updateTrackList();
  shell_.ports.maps.updateHorizonView();
}

void TrackListSubsystem::modesUpdated() {
  orbit_.views().updateModeList();
}

void TrackListSubsystem::selectSatelliteInModeTable(const QString& name) {
  if (modesEditorSelect) {
    modesEditorSelect(name);
    return;
  }
  logLine("selectSatelliteInModeTable:: not available in this build, skipped");
}

void TrackListSubsystem::openModesEditorFor(const QString& name) {
  if (ui::PreferencesHost* prefs = window_.preferencesHost()) prefs->showPreferencesPage(modesEditorPage);
  std::weak_ptr<int> alive = alive_;
  // The name is captured by value, since the caller's reference may end before the queue runs
  // this. The selection is posted even when there is no preferences host.
  mainQueue().post([this, alive, name] {
    if (alive.lock()) selectSatelliteInModeTable(name);
  });
}

void TrackListSubsystem::doBeep() {
  if (beep) beep();
  else QApplication::beep();
}

std::unique_ptr<TrackListSubsystem> attachTrackList(AppShell& shell, OrbitController& orbit, ui::WindowHost& window) {
  return std::make_unique<TrackListSubsystem>(shell, orbit, window);
}

}  // namespace zm
