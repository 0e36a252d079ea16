#include "app/ui/ServicePreferences.h"

#include "shell/AppShell.h"
#include "shell/ShellServices.h"
#include "app/ui/GatewayPreferences.h"
#include "app/ui/LocationsWindow.h"
#include "app/ui/PreferencesWindow.h"
#include "app/ui/VoicePreferences.h"
#include "foundation/Maidenhead.h"
#include "platform/dispatch/MainQueue.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabWidget>

namespace zm {

namespace {

// A location chosen or edited becomes the site: the site pane's fields show it, and a later save or
// close of the preferences keeps it instead of the old fields.
void siteIntoControls(AppShell& shell) {
  PrefsControls& c = shell.settings.controls();
  SiteRec& site = shell.state.getSiteRec();
  c.locationName = site.ns_location_name.get();
  c.latitude = site.siteLatDegs;
  c.longitudeEast = -site.siteLongDegs;
  c.altitude = site.siteAltitude_M;
  c.gridSquare = LatLon2Grid(true, c.latitude, c.longitudeEast);
}

LocationsWindow* attachLocationsWindow(AppShell& shell, ShellServices& services, PreferencesWindow& window) {
  auto* locations = new LocationsWindow(services.locations, window.sitePane());
  locations->setObjectName("locationsWindow");
  if (auto* form = qobject_cast<QFormLayout*>(window.sitePane()->layout()))
    form->insertRow(1, QObject::tr("Saved locations:"), locations);
  QPointer<PreferencesWindow> windowPtr(&window);
  auto previousSave = services.locations.savePrefs;
  services.locations.savePrefs = [previousSave, &shell] {
    siteIntoControls(shell);
    if (previousSave) previousSave();
  };
  auto refill = services.locations.changed;
  services.locations.changed = [refill, &shell, windowPtr] {
    if (refill) refill();
    if (!shell.state.startUpComplete()) return;
    siteIntoControls(shell);
    if (windowPtr) windowPtr->showControls();
  };
  return locations;
}

}  // namespace

ServicePreferencePages attachServicePreferences(AppShell& shell, ShellServices& services, PreferencesWindow& window) {
  auto* voice = new VoicePreferences(services, {}, window.tabs());
  auto* gateway = new GatewayPreferences(services, window.tabs());
  window.tabs()->addTab(voice, QObject::tr("Voice"));
  window.tabs()->addTab(gateway, QObject::tr("Gateway"));
  gateway->setUIStateFromPrefs();

  QPointer<PreferencesWindow> windowPtr(&window);
  QPointer<GatewayPreferences> gatewayPage(gateway);
  QPointer<VoicePreferences> voicePage(voice);
  // The shell's page has a gateway switch of its own; the two show one state.
  QCheckBox* shellSwitch = window.findChild<QCheckBox*>("gatewayEnabled");
  auto showShellSwitch = [&shell, windowPtr, shellSwitch](bool on) {
    shell.settings.controls().gatewayEnabled = on;
    if (!windowPtr || !shellSwitch) return;
    const QSignalBlocker block(shellSwitch);
    shellSwitch->setChecked(on);
  };
  gateway->gatewaySwitchChanged = showShellSwitch;
  if (shellSwitch) {
    // The shell's switch records the state; the port follows here.
    QObject::connect(shellSwitch, &QCheckBox::clicked, gateway, [gateway](bool on) {
      gateway->showGatewaySwitch(on);
      gateway->openCloseGateway();
    });
  }
  // An announcement that finds the port closed switches the gateway off from the speech queue.
  auto previousShowSwitch = services.gateway.showSwitch;
  services.gateway.showSwitch = [previousShowSwitch, gatewayPage, showShellSwitch](bool on) {
    if (previousShowSwitch) previousShowSwitch(on);
    mainQueue().post([gatewayPage, showShellSwitch, on] {
      if (!gatewayPage) return;
      gatewayPage->showGatewaySwitch(on);
      showShellSwitch(on);
    });
  };
  // The Speech menu item's change shows on the shell's speech switch.
  auto previousSpeech = services.announcements.showSpeechSwitch;
  services.announcements.showSpeechSwitch = [previousSpeech, &shell, windowPtr](bool on) {
    if (previousSpeech) previousSpeech(on);
    mainQueue().post([&shell, windowPtr, on] {
      shell.settings.controls().speech = on;
      if (windowPtr) windowPtr->showControls();
    });
  };
  // Start-up creates the synthesizer with the stored voice; the menu shows it.
  auto previousSetUp = shell.startUp.setupSpeechAndSounds;
  shell.startUp.setupSpeechAndSounds = [previousSetUp, voicePage] {
    if (previousSetUp) previousSetUp();
    if (voicePage) voicePage->fillVoicesPopUp();
  };
  auto* locations = attachLocationsWindow(shell, services, window);
  return {voice, gateway, locations};
}

}  // namespace zm
