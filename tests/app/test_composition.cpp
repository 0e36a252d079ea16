// The program as main builds it: every slot the shell calls through is filled, the main window
// opens with its menus and panels, and the shut-down runs once.

#include "app/Composition.h"
#include "app/ui/MainWindow.h"
#include "tests/support/TempHome.h"

#include <QMenuBar>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zm {
namespace {

using Slots = std::vector<std::pair<const char*, bool>>;

std::string emptySlots(const Slots& list) {
  std::string empty;
  for (const auto& [name, filled] : list)
    if (!filled) empty += std::string(empty.empty() ? "" : ", ") + name;
  return empty;
}

Slots shellSlots(const ShellHooks& h) {
  return {
      {"updateVFO", !!h.updateVFO},
      {"updateVFOPanel", !!h.updateVFOPanel},
      {"radioPollingWork", !!h.radioPollingWork},
      {"radioUpdateStats", !!h.radioUpdateStats},
      {"calculateFrequencies", !!h.calculateFrequencies},
      {"loadTweaksForSat", !!h.loadTweaksForSat},
      {"saveTweaksForSat", !!h.saveTweaksForSat},
      {"displaySatName", !!h.displaySatName},
      {"resetVFOSlider", !!h.resetVFOSlider},
      {"drainRadioSerialQueue", !!h.drainRadioSerialQueue},
      {"showRadioErrors", !!h.showRadioErrors},
      {"turnBeaconSwitchOff", !!h.turnBeaconSwitchOff},
      {"betweenPassesEnabled", !!h.betweenPassesEnabled},
      {"updateRotors", !!h.updateRotors},
      {"updateRotorPanel", !!h.updateRotorPanel},
      {"parkRotorTask", !!h.parkRotorTask},
      {"radioPortFileDescriptor", !!h.radioPortFileDescriptor},
      {"rotorPortFileDescriptor", !!h.rotorPortFileDescriptor},
      {"bwsdrVFO", !!h.bwsdrVFO},
      {"broadcastVFO", !!h.broadcastVFO},
      {"radioError", !!h.radioError},
      {"flashRadioBulbGreen", !!h.flashRadioBulbGreen},
      {"stopRadioDriver", !!h.stopRadioDriver},
      {"closeRotorPorts", !!h.closeRotorPorts},
      {"rotorDriver", !!h.rotorDriver},
      {"fullScreenGlobeVisible", !!h.fullScreenGlobeVisible},
      {"wantsNormalScreen", !!h.wantsNormalScreen},
      {"speaking", !!h.speaking},
      {"stopSerialNotifications", !!h.stopSerialNotifications},
      {"visibleWarning", !!h.visibleWarning},
      {"overheadWarning", !!h.overheadWarning},
      {"minuteWarnings", !!h.minuteWarnings},
      {"scheduleWarning", !!h.scheduleWarning},
      {"noLongerVisibleWarning", !!h.noLongerVisibleWarning},
      {"nextSatelliteAnnouncement", !!h.nextSatelliteAnnouncement},
      {"dumpSpeechBuffer", !!h.dumpSpeechBuffer},
      {"announce", !!h.announce},
      {"mapTask", !!h.mapTask},
      {"timeSlidingStarted", !!h.timeSlidingStarted},
      {"timeSlidingDone", !!h.timeSlidingDone},
      {"updateTrackList", !!h.updateTrackList},
      {"updateHorizonView", !!h.updateHorizonView},
      {"sunCalculated", !!h.sunCalculated},
      {"showMapStatus", !!h.showMapStatus},
      {"autoUpdateKepsEnabled", !!h.autoUpdateKepsEnabled},
      {"newerKepsOnServer", !!h.newerKepsOnServer},
      {"downloadKeps", !!h.downloadKeps},
      {"showAutoUpdateText", !!h.showAutoUpdateText},
      {"fillChannelPopup", !!h.fillChannelPopup},
      {"displayStatus", !!h.displayStatus},
      {"debugSwitchesOff", !!h.debugSwitchesOff},
      {"leftMouseButtonDown", !!h.leftMouseButtonDown},
      {"notify", !!h.notify}};
}

Slots startUpSlots(const StartUp& s) {
  return {
      {"chooseElementFile", !!s.chooseElementFile},
      {"loadKeps", !!s.loadKeps},
      {"removeDuplicateSatellites", !!s.removeDuplicateSatellites},
      {"readAllModes", !!s.readAllModes},
      {"sortModes", !!s.sortModes},
      {"loadSatelliteNameTranslations", !!s.loadSatelliteNameTranslations},
      {"loadTrackList", !!s.loadTrackList},
      {"loadRejectedPrefixes", !!s.loadRejectedPrefixes},
      {"loadLocations", !!s.loadLocations},
      {"updateRadioPrefsPanel", !!s.updateRadioPrefsPanel},
      {"setupSecondObserver", !!s.setupSecondObserver},
      {"readCountryBoundaries", !!s.readCountryBoundaries},
      {"startDataFileUpdates", !!s.startDataFileUpdates},
      {"startReferenceData", !!s.startReferenceData},
      {"openRadioAndRotor", !!s.openRadioAndRotor},
      {"startSpeechQueue", !!s.startSpeechQueue},
      {"checkForUpdates", !!s.checkForUpdates},
      {"openGateway", !!s.openGateway},
      {"siteCalculations", !!s.siteCalculations},
      {"startMapsAndTrackList", !!s.startMapsAndTrackList},
      {"refreshSerialPorts", !!s.refreshSerialPorts},
      {"setupSpeechAndSounds", !!s.setupSpeechAndSounds},
      {"registerDistributedNotifications", !!s.registerDistributedNotifications},
      {"startNetNotifications", !!s.startNetNotifications},
      {"observeSleepAndWake", !!s.observeSleepAndWake},
      {"observeAppearance", !!s.observeAppearance},
      {"inhibitSunShadow", !!s.inhibitSunShadow},
      {"bringWindowToFront", !!s.bringWindowToFront},
      {"runAlert", !!s.runAlert}};
}

// The shell services' own slots that the program must fill (the notifications' poster stays empty:
// the desktop's service is its default).
Slots serviceSlots(ShellServices& s) {
  const Gateway& g = s.gateway;
  const Locations& l = s.locations;
  const Announcements& a = s.announcements;
  return {{"gateway.pngData", !!g.pngData},
          {"gateway.gatewayDebug", !!g.gatewayDebug},
          {"gateway.quittingOrReloading", !!g.quittingOrReloading},
          {"gateway.beep", !!g.beep},
          {"gateway.showSwitch", !!g.showSwitch},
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
          {"announcements.prepRotorTask", !!a.prepRotorTask},
          {"announcements.beep", !!a.beep},
          {"announcements.showSpeechSwitch", !!a.showSpeechSwitch},
          {"announcements.storeSpeech", !!a.storeSpeech},
          {"versionCheck.notify", !!s.versionCheck.notify},
          {"versionCheck.openUrl", !!s.versionCheck.openUrl}};
}

TEST(CompositionTest, TheProgramFillsEveryShellAndStartUpSlot) {
  test::TempHome home;
  Composition program;
  ASSERT_TRUE(program.launch({}));
  program.openWindows();
  EXPECT_EQ(emptySlots(startUpSlots(program.shell().startUp)), "");
  EXPECT_EQ(emptySlots(shellSlots(program.shell().hooks)), "");
  EXPECT_EQ(emptySlots(serviceSlots(program.services())), "");
  ASSERT_NE(program.window(), nullptr);
  EXPECT_TRUE(program.window()->isVisible());
  QStringList menus;
  for (QAction* a : program.window()->menuBar()->actions()) menus << a->text().remove('&');
  EXPECT_TRUE(menus.contains("Station")) << menus.join(",").toStdString();
  EXPECT_TRUE(menus.contains("Log")) << menus.join(",").toStdString();
  program.shutDown();
  program.shutDown();
}

}  // namespace
}  // namespace zm
