/*
 * Carries out the start-up steps that need views or controllers from several subsystems. Steps on
 * a view test its pointer and are skipped when it is null, while the station controller and the
 * defaults are references and always used. The contacts host puts its result in a slot owned by
 * the composition and sends its questions through the windows' port.
 */
#include "app/StartUpHosts.h"

#include "app/ui/MainWindow.h"
#include "contacts/ui/ContactsAttach.h"
#include "foundation/ui/Alerts.h"
#include "maps/ui/MapsAttach.h"
#include "orbit/ui/OrbitToolWindows.h"
#include "orbit/ui/TrackListAttach.h"
#include "platform/defaults.h"
#include "platform/log.h"
#include "shell/AppShell.h"
#include "station/control/StationController.h"
#include "station/serial/SerialDiscovery.h"
#include "station/ui/BearingPanel.h"
#include "station/ui/RadioPreferences.h"
#include "station/ui/RotorPreferences.h"
#include "station/ui/StationPreferences.h"

namespace zm {

void StationStartHost::refreshSerialPorts() {
  updateSymLinks();
  serialDevicePaths(true);
}

// The station observes the moon companion's and the SDR program's messages from its attach on.
void StationStartHost::registerDistributedNotifications() {
  logLine("registerDistributedNotifications: moon and SDR observers in place");
}

// Restores the whole set of station pages, not the radio's alone.
void StationStartHost::updateRadioPrefsPanel() {
  if (pages) restoreStationPreferences(*pages);
}

// The radio and the rotor open as they were left: their stored switches, read by the pages.
void StationStartHost::openRadioAndRotor() {
  // The set of pages and the page inside it are tested separately, as either may be null. A switch
  // stored as off makes no call at all, so the device is not told to close.
  if (pages && pages->radio && pages->radio->storedRadioEnabled()) station_.openCloseRadio(true);
  if (pages && pages->rotor && pages->rotor->storedRotorEnabled()) station_.openCloseRotor(true);
  // The read-back timer starts even when neither device was opened.
  station_.startReadBackTimer();
  if (bearing && defaults_.boolForKey("bearing_panel_visible")) bearing->openBearingHUD();
}

void WindowsStartHost::loadTrackList() {
  if (trackList) trackList->loadTrackList();
}

void WindowsStartHost::setupSecondObserver() {
  if (orbitTools) orbitTools->predictions.setUpSecondaryObserver();
}

void WindowsStartHost::readCountryBoundaries() {
  if (maps) maps->controller->readCountryBoundaries();
}

void WindowsStartHost::startMapsAndTrackList() {
  if (trackList) trackList->startUp();
  if (maps) maps->start();
}

void WindowsStartHost::inhibitSunShadow(bool inhibit) {
  if (maps) maps->controller->setInhibitSunShadow(inhibit);
}

void WindowsStartHost::bringWindowToFront() {
  if (!window) return;
  // Shown first, because raising a window that is still hidden does not bring it into view.
  window->show();
  window->raise();
}

// Does not use the window pointer, so alerts work before the main window is placed.
int WindowsStartHost::runAlert(const QString& message, const QString& informative, const QStringList& buttons) {
  return ui::runAlert(message, informative, buttons);
}

void ContactsStartHost::loadRejectedPrefixes() {
  if (!shell) return;
  // The lambda captures this host, which must exist for as long as the loader may ask a question.
  loadRejectedPrefixesAtStart(*shell, [this](const QString& message, const QString& informative,
                                             const QStringList& buttons) {
    return alerts_.runAlert(message, informative, buttons);
  });
}

void ContactsStartHost::startReferenceData() {
  // The reference writes into the composition's own pointer, so ownership stays there. On a second
  // call the new data would be built before the old are destroyed.
  if (shell) contacts_ = attachContacts(*shell);
}

}  // namespace zm
