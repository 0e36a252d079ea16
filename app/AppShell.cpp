/*
 * Builds the program's core parts and joins them through callback slots, so that a part built
 * earlier can still call one built later. The parts work on one shared state and one set of hooks,
 * and the loop, the cycle and start-up take their queues from app. An orderly end needs quit,
 * which saves the preferences and marks the program as stopped; destruction only stops the timers
 * and drains the queues.
 */
#include "app/AppShell.h"

#include "orbit/OrbitController.h"
#include "platform/defaults.h"
#include "platform/dispatch/Scheduler.h"
#include "platform/log.h"

#include <chrono>
#include <future>

namespace zm {

namespace {
using Q = AppController::Queue;
}

// Members initialise in the order the class declares them, not the order written here, so app has
// to be declared ahead of the parts that take its defaults and queues.
AppShell::AppShell(AppPaths paths)
    : app(std::move(paths)),
      state(app),
      defaults(app.defaults()),
      tick(state, hooks, app.defaults()),
      selection(state, hooks),
      cycle(state, hooks, app.queue(Q::satCalculations), app.queue(Q::sunCalculations)),
      settings(state, app.defaults()),
      loop(state, hooks,
           LoopQueues{app.queue(Q::heartBeat), app.queue(Q::sun), app.queue(Q::sat), app.queue(Q::map),
                      app.queue(Q::maintenance), app.queue(Q::throb)},
           tick, selection, cycle),
      startUp(state, hooks, settings, loop, tick, selection, app.defaults(), app.queue(Q::maintenance)) {
  // Tick and selection call each other, so these slots close the circle once both exist. They
  // capture this, so the shell must stay at its address.
  tick.endSat = [this](const SatellitePtr& ended, const SatellitePtr& next, bool byTrackList) {
    selection.endSat(ended, next, byTrackList);
  };
  selection.handleNewSatellite = [this](const SatellitePtr& sat) { tick.handleNewSatellite(sat); };
  settings.drawRateChanged = [this](double fps) { loop.changeDrawRate(fps); };
  // Both switches go off before debugPrefsChanged runs, so that it finds the new values.
  hooks.debugSwitchesOff = [this] {
    settings.controls().debug = false;
    settings.controls().debugRotor = false;
    settings.debugPrefsChanged();
    if (settings.controlsChanged) settings.controlsChanged();
  };

  // The catalogue controller.
  OrbitController& orbit = app.orbit();
  // Capturing the local reference captures the controller itself, so the slot stays valid after
  // the constructor returns, for as long as app keeps that controller.
  cycle.satelliteCalculations = [&orbit](SatelliteObject& sat, double lookAhead, double utc, SiteRec& site) {
    orbit.satelliteCalculations(sat, lookAhead, utc, site);
  };
  cycle.loadSunAndMoon = [&orbit] { orbit.loadSunAndMoon(); };
  hooks.betweenPassesEnabled = [&orbit] { return orbit.betweenPassesEnabled(); };
  orbit.hooks.startNewSatCycle = [this](const SatellitePtr& sat) { tick.startNewSatCycle(sat); };
  orbit.hooks.updateTrackedArray = [this] { selection.updateTrackedArray(); };
  orbit.hooks.saveTweaksForSat = [this](const SatellitePtr& sat) {
    if (sat) hooks.call("saveTweaksForSat:", hooks.saveTweaksForSat, *sat);
  };
  orbit.hooks.announce = [this](const QString& text) { hooks.call("announce", hooks.announce, text); };
  orbit.hooks.dumpSpeechBuffer = [this] { hooks.call("dumpSpeechBuffer", hooks.dumpSpeechBuffer); };

  startUp.chooseElementFile = [&orbit] { return orbit.chooseKepsFile(); };
  // A result of zero or less counts as a failed load.
  startUp.loadKeps = [&orbit](const QString& path) { return orbit.loadKeps(path, true) > 0; };
  startUp.removeDuplicateSatellites = [&orbit] { orbit.removeDuplicateSatellites(); };
  startUp.readAllModes = [&orbit] { orbit.readAllModes(); };
  startUp.sortModes = [this] { app.satelliteModes().sort(); };
  startUp.loadSatelliteNameTranslations = [&orbit] {
    orbit.loadLotwSatNameTranslations();
    orbit.loadAllLotwSatNames();
  };
  startUp.loadRejectedPrefixes = [this] { app.loadRejectedPrefixes(); };
  startUp.siteCalculations = [this] { app.siteCalculations(); };
  app.setVersionString(startUp.versionString());
}

AppShell::~AppShell() {
  // The timers stop first, so that they put no new work behind the drain.
  loop.stopTimers();
  drainQueues();
}

void AppShell::drainQueues() {
  for (int i = 0; i < static_cast<int>(Q::count); ++i) app.queue(static_cast<Q>(i)).drain();
}

QString AppShell::upTimeString() const {
  // The start time is in milliseconds and wallNow in seconds, hence the division. Without a valid
  // start time the uptime is zero.
  const qint64 total = startUp.startupTime().isValid()
                           ? static_cast<qint64>(scheduler().wallNow() - startUp.startupTime().toMSecsSinceEpoch() / 1000.0)
                           : 0;
  const qint64 days = total / 86400;
  const qint64 rest = total % 86400;
  // For example, 93784 seconds give 1 day and a rest of 7384, shown as "1 day, 02:03:04".
  return QString::asprintf(days == 1 ? "%lld day, %02lld:%02lld:%02lld" : "%lld days, %02lld:%02lld:%02lld",
                           static_cast<long long>(days), static_cast<long long>(rest / 3600),
                           static_cast<long long>((rest % 3600) / 60), static_cast<long long>(rest % 60));
}

void AppShell::quit() {
  if (quitDone_) return;
  quitDone_ = true;
  logLine("applicationShouldTerminate");
  state.setProgramQuitting(true);
  // A quit before start-up has completed skips the saving here, so half-loaded settings are not
  // written.
  if (state.startUpComplete()) {
    settings.savePrefs();
    settings.tabsChanged();
    defaults.sync();
    // The shut-down thread: no devices are open in this build, so it only ends the run.
    std::promise<void> done;
    auto finished = done.get_future();
    app.queue(Q::shutdown).post([this, &done] {
      logLine("shutDown");
      state.setProgramRunning(false);
      done.set_value();
    });
    if (finished.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
      logLine("shutDownThread:timed out [000]");
  }
  // Without a completed start-up no shut-down task was posted, so the running flag is cleared here
  // too.
  state.setProgramRunning(false);
  loop.stopTimers();
  logLine("applicationWillTerminate");
  logLine("cleanUpAndGo");
  logLine(QStringLiteral("Uptime: %1").arg(upTimeString()));
}

}  // namespace zm
