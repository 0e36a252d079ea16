/*
 * Passes the catalogue's requests on to whichever part handles them: the shell's tick, selection,
 * ports and notifier, or one of the views. Each method tests its pointer at the moment of the
 * call, so a request made while that part is absent is dropped, not kept for later. Whoever places
 * a part must therefore bring it up to date itself.
 */
#include "app/CatalogueHost.h"

#include "orbit/control/ElementDownloadController.h"
#include "orbit/ui/OrbitToolWindows.h"
#include "orbit/ui/TrackListAttach.h"
#include "shell/AppShell.h"
#include "station/radio/FrequencyTweaks.h"

namespace zm {

void CatalogueHost::announce(const QString& text) {
  if (shell) shell->ports.speech.announce(text);
}

void CatalogueHost::dumpSpeechBuffer() {
  if (shell) shell->ports.speech.dumpSpeechBuffer();
}

void CatalogueHost::startNewSatCycle(const SatellitePtr& sat) {
  if (shell) shell->tick.startNewSatCycle(sat);
}

void CatalogueHost::handleNewSatellite(const SatellitePtr& sat) {
  if (shell) shell->tick.handleNewSatellite(sat);
}

void CatalogueHost::updateTrackedArray() {
  if (shell) shell->selection.updateTrackedArray();
}

// Restoring the default modes clears every satellite's offsets.
void CatalogueHost::zeroAndSaveTweaks() {
  if (!shell) return;
  // The satellite array may be null, and then nothing is reset. The zm:: prefix is needed because
  // this method's own name hides the free function.
  if (const auto all = shell->app.allSatellitesArray("zeroAndSaveTweaks")) zm::zeroAndSaveTweaks(*all, shell->app.defaults());
}

void CatalogueHost::saveTweaksForSat(SatelliteObject& sat) {
  if (shell) shell->ports.radio.saveTweaksForSat(sat);
}

void CatalogueHost::notify(const QString& title, const QString& text) {
  if (shell) shell->notifications.showNotificationWithTitle(title, text);
}

void CatalogueHost::updateModeList() {
  if (orbitTools) orbitTools->modesUpdated();
}

void CatalogueHost::loadTableTracklist() {
  if (trackList) trackList->reloadTrackList();
}

void CatalogueHost::satellitePopUpChanged() {
  if (trackList) trackList->satellitePopUpChanged();
}

void CatalogueHost::setKepsLegend(const QString& legend, const QString& timeStamp) {
  if (downloads) downloads->setKepsLegend(legend, timeStamp);
}

}  // namespace zm
