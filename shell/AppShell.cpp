/*
 * Joins the shell's parts into one object and takes them down again in a bounded time. The
 * constructor builds each part on the shared state and the ports, then links parts that need each
 * other through callbacks. A quit request runs the shut-down, fixes a deadline counted from the
 * moment of the request, and stops the timers. Draining then waits on the controller's queues one
 * by one, without limit in normal use and within that deadline after a quit.
 */
#include "shell/AppShell.h"

#include "platform/defaults.h"
#include "platform/dispatch/Scheduler.h"
#include "platform/log.h"

#include <algorithm>
#include <chrono>
#include <cmath>


namespace zm {

namespace {
using Q = AppController::Queue;

// Monotonic seconds, so setting the system clock during a quit can't move the exit deadline.
double steadyNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// Members are built in the order the class declares them, not the order written here. The loop
// takes the tick, selection and cycle by name, and the start-up takes the settings and loop as
// well, so those must stay declared before their users.
AppShell::AppShell(ShellCore& core, ShellPorts ports)
    : app(core.app),
      state(core.state),
      defaults(core.defaults),
      notifications(core.notifications),
      ports(ports),
      tick(state, ports.statusDisplay, ports.radio, ports.rotor, ports.speech, app.defaults()),
      selection(state, ports.radio, ports.rotor, ports.speech),
      cycle(state, ports.statusDisplay, ports.catalogue, ports.maps, app.queue(Q::satCalculations), app.queue(Q::sunCalculations)),
      settings(state, app.defaults(), ports.preferences),
      loop(state, ports.statusDisplay, notifications, ports.radio, ports.maps, ports.speech, ports.elementUpdates,
           LoopQueues{app.queue(Q::heartBeat), app.queue(Q::sun), app.queue(Q::sat), app.queue(Q::map),
                      app.queue(Q::maintenance), app.queue(Q::throb)},
           tick, selection, cycle),
      startUp(state, ports.radio, ports.catalogue, ports.elementUpdates,
              StartUpPorts{ports.stationStart, ports.windowsStart, ports.contactsStart}, settings, loop, tick,
              selection, app.defaults(), app.queue(Q::maintenance)),
      shutDown(state, ports.radio, ports.rotor, ports.maps, ports.speech, settings, app.satelliteModes(),
               ShutDownQueues{app.queue(Q::shutdown), app.queue(Q::tuneRadio), app.queue(Q::moveRotors)}),
      network(state, notifications) {
  // These callbacks capture this, which holds because the shell can be neither copied nor moved.
  shutDown.upTimeString = [this] { return upTimeString(); };
  shutDown.stopNetNotifications = [this] { network.stopNetNotifications(); };
  startUp.startNetNotifications = [this] { network.startNetNotifications(); };
  startUp.observeSleepAndWake = [this] { sleepWatch.start(); };
  // The "System" appearance follows the desktop: known at once from the palette, then from the portal.
  startUp.observeAppearance = [this] {
    // The handler is set before the watch starts, so a change reported during the start finds it
    // in place.
    appearance.changed = [this](bool dark) { settings.interfaceModeChanged(dark); };
    appearance.start();
    settings.interfaceModeChanged(appearance.systemDarkStyle());
  };
  // The tick and the selection call each other, and neither can be built with a reference to the
  // other first. These two callbacks close the circle once both exist.
  tick.endSat = [this](const SatellitePtr& ended, const SatellitePtr& next, bool byTrackList) {
    selection.endSat(ended, next, byTrackList);
  };
  selection.handleNewSatellite = [this](const SatellitePtr& sat) { tick.handleNewSatellite(sat); };
  settings.drawRateChanged = [this](double fps) { loop.changeDrawRate(fps); };
  loop.debugSwitchesOff = [this] { debugSwitchesOff(); };

  startUp.siteCalculations = [this] { app.siteCalculations(); };
  app.setVersionString(startUp.versionString());
}

// Order matters: the appearance callback is cut and the timers stop before the queues drain, so
// the timers don't add work behind the drain. Draining comes before the members go, because queued
// tasks still use them.
AppShell::~AppShell() {
  appearance.changed = nullptr;
  loop.stopTimers();
  // After a quit the exit bound holds here too: a device that never answers must not hold the process.
  if (exitDeadline_ > 0) {
    drainQueuesWithinExitBound();
  } else {
    drainQueues();
  }
}

void AppShell::debugSwitchesOff() {
  settings.controls().debug = false;
  settings.controls().debugRotor = false;
  settings.debugPrefsChanged();
  ports.preferences.controlsChanged();
}

void AppShell::drainQueues() {
  for (int i = 0; i < static_cast<int>(Q::count); ++i) app.queue(static_cast<Q>(i)).drain();
}

// Queues share one deadline rather than getting a full bound each. With a 30 s bound and 12 s
// already used, the first queue may wait 18 s; once the bound has passed, each remaining one gets
// 0.1 s.
bool AppShell::drainQueuesWithinExitBound() {
  // A short grace per queue after the bound, so an idle queue behind a hung one still counts as drained.
  constexpr double kGraceSeconds = 0.1;
  bool all = true;
  for (int i = 0; i < static_cast<int>(Q::count); ++i) {
    SerialQueue& queue = app.queue(static_cast<Q>(i));
    // A queue given up by an earlier call is skipped and doesn't make the result false, so the
    // destructor doesn't wait again for one that quitAtExit left behind.
    if (queue.abandoned()) continue;
    const double left = std::max(exitDeadline_ - steadyNow(), kGraceSeconds);
    if (queue.drainFor(left)) continue;
    logf("exit: %s still busy at the %.0f s exit bound; left behind", queue.label().c_str(),
         shutDown.safetyReplySeconds);
    queue.abandon();
    all = false;
  }
  return all;
}

QString AppShell::upTimeString() const {
  const QDateTime start = startUp.startupTime();
  // Both times are in seconds since the epoch, the start being converted from milliseconds. Before
  // start-up has recorded a time, the up-time reads as zero.
  return upTimeText(start.isValid() ? scheduler().wallNow() - start.toMSecsSinceEpoch() / 1000.0 : 0.0);
}

QString AppShell::kepTimeString() {
  const QDateTime now =
      QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(scheduler().wallNow() * 1000.0)));
  return kepTimeText(now, ports.elementUpdates.autoUpdateKepsEnabled(), loop.midnightActionScheduled());
}

bool AppShell::quit() { return requestQuit(true); }

void AppShell::quitAtExit() {
  requestQuit(false);
  drainQueuesWithinExitBound();
}

// Repeated calls after a successful quit return true at once, so the shut-down runs to completion
// only once. A cancelled request leaves the deadline and the flag untouched, and the program
// carries on.
bool AppShell::requestQuit(bool cancellable) {
  if (quitDone_) return true;
  // Taken before the shut-down so that the time spent in it counts against the exit bound.
  const double start = steadyNow();
  if (!shutDown.terminate(cancellable)) return false;
  exitDeadline_ = start + shutDown.safetyReplySeconds;
  quitDone_ = true;
  // Written out after the shut-down has finished, so settings saved during it are included.
  defaults.sync();
  state.setProgramRunning(false);
  loop.stopTimers();
  return true;
}

}  // namespace zm
