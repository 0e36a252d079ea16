#include "app/Composition.h"

#include "contacts/control/LogWindowController.h"
#include "platform/log.h"

#include <utility>

// The program's own check of its wiring: every slot the shell, the start-up, the services and the
// controllers call through must be filled once the windows are open. An empty one is a wiring that
// main lacks; start-up names it in the log and the composition test fails on it.

namespace zm {
namespace {

using Slots = std::vector<std::pair<const char*, bool>>;

Slots startUpSlots(const StartUp& s) {
  return {
      {"loadLocations", !!s.loadLocations},
      {"startDataFileUpdates", !!s.startDataFileUpdates},
      {"startSpeechQueue", !!s.startSpeechQueue},
      {"checkForUpdates", !!s.checkForUpdates},
      {"openGateway", !!s.openGateway},
      {"siteCalculations", !!s.siteCalculations},
      {"setupSpeechAndSounds", !!s.setupSpeechAndSounds},
      {"startNetNotifications", !!s.startNetNotifications},
      {"observeSleepAndWake", !!s.observeSleepAndWake},
      {"observeAppearance", !!s.observeAppearance}};
}

// The shell services' own slots that the program must fill (the notifications' poster stays empty:
// the desktop's service is its default).
Slots serviceSlots(ShellServices& s) {
  const Gateway& g = s.gateway;
  const Locations& l = s.locations;
  const Announcements& a = s.announcements;
  return {{"gateway.gatewayDebug", !!g.gatewayDebug},
          {"gateway.quittingOrReloading", !!g.quittingOrReloading},
          {"gateway.beep", !!g.beep},
          {"gateway.notify", !!g.notify},
          {"gateway.keychainProblem", !!g.keychainProblem},
          {"gateway.storeSecret", !!g.storeSecret},
          {"gateway.readSecret", !!g.readSecret},
          {"locations.beep", !!l.beep},
          {"locations.siteCalculations", !!l.siteCalculations},
          {"locations.savePrefs", !!l.savePrefs},
          {"locations.changed", !!l.changed},
          {"announcements.synthesizer", a.synthesizer != nullptr},
          {"announcements.playSound", !!a.playSound},
          {"announcements.soundsPlaying", !!a.soundsPlaying},
          {"announcements.passScript", !!a.passScript},
          {"announcements.beep", !!a.beep},
          {"announcements.storeSpeech", !!a.storeSpeech},
          {"versionCheck.notify", !!s.versionCheck.notify},
          {"versionCheck.openUrl", !!s.versionCheck.openUrl}};
}

Slots controllerSlots(StationController& station) {
  return {{"station.betweenPassesChannel", !!station.betweenPassesChannel},
          {"station.queueAnnouncement", !!station.queueAnnouncement}};
}

}  // namespace

std::vector<std::string> Composition::emptySlots() {
  std::vector<std::string> empty;
  for (const Slots& list : {startUpSlots(shell_.startUp), serviceSlots(services_), controllerSlots(station_)})
    for (const auto& [name, filled] : list)
      if (!filled) empty.emplace_back(name);
  return empty;
}

void Composition::logEmptySlots() {
  const std::vector<std::string> empty = emptySlots();
  if (empty.empty()) return;
  std::string names;
  for (const std::string& n : empty) names += (names.empty() ? "" : ", ") + n;
  logLine("composition: nothing fills " + names);
}

}  // namespace zm
