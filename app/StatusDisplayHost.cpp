/*
 * Forwards the shell's status to the placed widgets, testing each pointer on its own. The widgets
 * are held by QPointer and read as null once destroyed; trackList is a plain pointer and must be
 * reset by hand.
 */
#include "app/StatusDisplayHost.h"

#include "app/ui/MainWindow.h"
#include "orbit/ui/TrackListAttach.h"
#include "station/ui/RotorPanel.h"
#include "station/ui/VFOPanel.h"

namespace zm {

void StatusDisplayHost::fillChannelPopup(const QStringList& titles, int selected) {
  if (window) window->fillChannelPopup(titles, selected);
}

void StatusDisplayHost::displayStatus(SatelliteObject* mainSat, bool prefsWork) {
  if (window) window->displayStatus(mainSat, prefsWork);
}

// Any of the three may be missing without affecting the others; a null satellite is passed on as
// it is.
void StatusDisplayHost::displaySatName(SatelliteObject* sat) {
  if (window) window->displaySatName(sat);
  if (vfoPanel) vfoPanel->displaySatName(sat);
  if (rotorPanel) rotorPanel->displaySatName(sat);
}

void StatusDisplayHost::showMapStatus(const QString& text, bool arrowRed, bool arrowGreen) {
  if (window) window->showMapStatus(text, arrowRed, arrowGreen);
}

void StatusDisplayHost::updateTrackList() {
  if (trackList) trackList->table().updateTrackList();
}

// The button test is static and needs no window; the pointer is checked only to give false without
// one.
bool StatusDisplayHost::leftMouseButtonDown() { return window && MainWindow::leftMouseButtonDown(); }

}  // namespace zm
