/*
 * Fills the orbit controller's hooks with lambdas that pass each call to the shell's tick,
 * selection, ports or own hooks. They hold a plain pointer to the shell, so it must live as long
 * as the hooks can run.
 */
#include "orbit/control/OrbitAttach.h"

#include "orbit/control/OrbitController.h"
#include "shell/AppShell.h"

namespace zm {

void attachOrbitToShell(OrbitController& orbit, AppShell& shell) {
  AppShell* s = &shell;
  orbit.hooks.startNewSatCycle = [s](const SatellitePtr& sat) { s->tick.startNewSatCycle(sat); };
  orbit.hooks.handleNewSatellite = [s](const SatellitePtr& sat) { s->tick.handleNewSatellite(sat); };
  orbit.hooks.updateTrackedArray = [s] { s->selection.updateTrackedArray(); };
  // A null satellite is dropped here, because the radio port takes a reference.
  orbit.hooks.saveTweaksForSat = [s](const SatellitePtr& sat) {
    if (sat) s->ports.radio.saveTweaksForSat(*sat);
  };
  orbit.hooks.announce = [s](const QString& text) { s->ports.speech.announce(text); };
  orbit.hooks.notify = [s](const QString& title, const QString& text) {
    s->hooks.call("notify", s->hooks.notify, title, text);
  };
  orbit.hooks.dumpSpeechBuffer = [s] { s->ports.speech.dumpSpeechBuffer(); };
}

}  // namespace zm
