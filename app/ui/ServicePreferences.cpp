/*
 * Adds the Voice and Gateway pages and the saved-locations row to a preferences window that is
 * already built, then ties the two gateway switches together. A change on the Gateway page sets
 * the setting and ticks the shell's box quietly, while a toggle of the shell's box updates the
 * Gateway page and its port.
 */
#include "app/ui/ServicePreferences.h"

#include "foundation/ui/QuietCheck.h"
#include "shell/AppShell.h"
#include "shell/ShellServices.h"
#include "app/ui/GatewayPreferences.h"
#include "app/ui/LocationsWindow.h"
#include "app/ui/PreferencesWindow.h"
#include "app/ui/VoicePreferences.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabWidget>

namespace zm {

namespace {

LocationsWindow* attachLocationsWindow(ShellServices& services, PreferencesWindow& window) {
  auto* locations = new LocationsWindow(services.locations, window.sitePane());
  locations->setObjectName("locationsWindow");
  // Row 0 is the callsign, so index 1 places the pop-up between it and the location name.
  if (auto* form = qobject_cast<QFormLayout*>(window.sitePane()->layout()))
    form->insertRow(1, QObject::tr("Saved locations:"), locations);
  return locations;
}

}  // namespace

// The setting is stored before the window is looked at, so it is kept even when the window is
// null.
void showShellGatewaySwitch(AppShell& shell, PreferencesWindow* window, bool on) {
  shell.settings.controls().gatewayEnabled = on;
  QCheckBox* shellSwitch = window ? window->findChild<QCheckBox*>("gatewayEnabled") : nullptr;
  if (!shellSwitch) return;
  ui::setCheckedQuietly(shellSwitch, on);
}

ServicePreferencePages attachServicePreferences(AppShell& shell, ShellServices& services, PreferencesWindow& window) {
  // The shell's page has a gateway switch of its own; the two show one state.
  QCheckBox* shellSwitch = window.findChild<QCheckBox*>("gatewayEnabled");
  auto* voice = new VoicePreferences(services, {}, window.tabs());
  auto* gateway = new GatewayPreferences(services, window.tabs());
  window.tabs()->addTab(voice, QObject::tr("Voice"));
  window.tabs()->addTab(gateway, QObject::tr("Gateway"));
  gateway->setUIStateFromPrefs();

  gateway->gatewaySwitchChanged = [&shell, windowPtr = QPointer<PreferencesWindow>(&window)](bool on) {
    showShellGatewaySwitch(shell, windowPtr, on);
  };
  // Qt calls slots in connection order. The window's constructor connected siteEdited first, so
  // the setting is already written when the port is opened or closed here.
  if (shellSwitch) {
    // The shell's switch records the state; the port follows here.
    QObject::connect(shellSwitch, &QCheckBox::toggled, gateway, [gateway](bool on) {
      gateway->showGatewaySwitch(on);
      gateway->openCloseGateway();
    });
  }
  auto* locations = attachLocationsWindow(services, window);
  return {voice, gateway, locations};
}

}  // namespace zm
