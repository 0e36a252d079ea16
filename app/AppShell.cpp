#include "app/AppShell.h"

#include "app/ElementFileReader.h"
#include "platform/defaults.h"
#include "platform/dispatch/Scheduler.h"
#include "platform/log.h"

#include <chrono>
#include <future>

namespace zm {

AppShell::AppShell(Defaults& defaultsIn)
    : defaults(defaultsIn),
      tick(state, hooks, defaultsIn),
      selection(state, hooks),
      cycle(state, hooks, queues.satCalculations, queues.sunCalculations),
      settings(state, defaultsIn),
      loop(state, hooks, LoopQueues{queues.heartBeat, queues.sun, queues.sat, queues.map, queues.maintenance, queues.throb},
           tick, selection, cycle),
      startUp(state, hooks, settings, loop, tick, selection, defaultsIn, queues.maintenance) {
  tick.endSat = [this](const SatellitePtr& ended, const SatellitePtr& next, bool byTrackList) {
    selection.endSat(ended, next, byTrackList);
  };
  selection.handleNewSatellite = [this](const SatellitePtr& sat) { tick.handleNewSatellite(sat); };
  // The present position of each satellite; the pass search replaces it when the catalogue
  // controller is attached.
  cycle.satelliteCalculations = &CalculationCycle::realTimePositionOnly;
  startUp.loadKeps = [this](const QString& path) {
    std::vector<SatellitePtr> satellites = readElementFile(path);
    logLine(QStringLiteral("loadKeps:%1 element sets from %2").arg(satellites.size()).arg(path));
    return state.setCatalogue(std::move(satellites));
  };
  settings.drawRateChanged = [this](double fps) { loop.changeDrawRate(fps); };
  hooks.debugSwitchesOff = [this] {
    settings.controls().debug = false;
    settings.controls().debugRotor = false;
    settings.debugPrefsChanged();
    if (settings.controlsChanged) settings.controlsChanged();
  };
}

AppShell::~AppShell() {
  loop.stopTimers();
  queues.drainAll();
}

QString AppShell::upTimeString() const {
  const qint64 total = startUp.startupTime().isValid()
                           ? static_cast<qint64>(scheduler().wallNow() - startUp.startupTime().toMSecsSinceEpoch() / 1000.0)
                           : 0;
  const qint64 days = total / 86400;
  const qint64 rest = total % 86400;
  return QString::asprintf(days == 1 ? "%lld day, %02lld:%02lld:%02lld" : "%lld days, %02lld:%02lld:%02lld",
                           static_cast<long long>(days), static_cast<long long>(rest / 3600),
                           static_cast<long long>((rest % 3600) / 60), static_cast<long long>(rest % 60));
}

void AppShell::quit() {
  if (quitDone_) return;
  quitDone_ = true;
  logLine("applicationShouldTerminate");
  state.setProgramQuitting(true);
  if (state.startUpComplete()) {
    settings.savePrefs();
    settings.tabsChanged();
    defaults.sync();
    // The shut-down thread: no devices are open in this build, so it only ends the run.
    std::promise<void> done;
    auto finished = done.get_future();
    queues.shutdown.post([this, &done] {
      logLine("shutDown");
      state.setProgramRunning(false);
      done.set_value();
    });
    if (finished.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
      logLine("shutDownThread:timed out [000]");
  }
  state.setProgramRunning(false);
  loop.stopTimers();
  logLine("applicationWillTerminate");
  logLine("cleanUpAndGo");
  logLine(QStringLiteral("Uptime: %1").arg(upTimeString()));
}

}  // namespace zm
