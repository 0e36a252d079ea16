#include "app/ui/ServicePreferences.h"

#include "app/AppShell.h"
#include "app/ShellServices.h"
#include "app/ui/GatewayPreferences.h"
#include "app/ui/PreferencesWindow.h"
#include "app/ui/VoicePreferences.h"
#include "platform/dispatch/MainQueue.h"

#include <QCheckBox>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabWidget>

namespace zm {

ServicePreferencePages attachServicePreferences(ShellServices& services, PreferencesWindow& window) {
  AppShell& shell = services.shell;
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
  auto previousSave = shell.settings.saveOtherPrefs;
  shell.settings.saveOtherPrefs = [previousSave, gatewayPage] {
    if (previousSave) previousSave();
    if (gatewayPage) gatewayPage->savePrefs();
  };
  return {voice, gateway};
}

}  // namespace zm
