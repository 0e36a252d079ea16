#pragma once
// A shell without windows on virtual time: the shared state, the queues and every slot filled with
// a recorder, so that a test sees which station, speech and view calls the shell makes and with what.

#include "shell/AppShell.h"
#include "orbit/model/ProgramTime.h"
#include "platform/defaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/VirtualScheduler.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace zm::test {

class CallLog {
 public:
  void add(std::string call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::vector<std::string> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  int count(const std::string& call) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const auto& c : calls_) n += c == call;
    return n;
  }
  bool has(const std::string& call) const { return count(call) > 0; }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// Fills every slot of the station, speech and view groups with a recorder.
inline void recordHooks(ShellHooks& h, CallLog& log, VFORecord* vfo = nullptr) {
  h.updateVFO = [&log, vfo](SatelliteObject&, bool changed) {
    // The shift in use when the radio is tuned, to show the order within a tick.
    log.add(std::string("updateVFO:") + (changed ? "YES" : "NO"));
    if (vfo) log.add("tunedWithRX:" + std::to_string(vfo->dopplerRX.load()));
  };
  h.updateVFOPanel = [&log](SatelliteObject&) { log.add("updateVFOPanel"); };
  h.radioPollingWork = [&log](bool visible, int, bool) { log.add(std::string("radioPollingWork:") + (visible ? "YES" : "NO")); };
  h.radioUpdateStats = [&log](bool reset) { log.add(std::string("radioUpdateStats:") + (reset ? "YES" : "NO")); };
  h.calculateFrequencies = [&log](SatelliteObject&, VFORecord&) { log.add("calculateFrequencies"); };
  h.loadTweaksForSat = [&log](SatelliteObject& s) { log.add("loadTweaksForSat:" + s.name().toStdString()); };
  h.saveTweaksForSat = [&log](SatelliteObject& s) { log.add("saveTweaksForSat:" + s.name().toStdString()); };
  h.displaySatName = [&log](SatelliteObject* s) { log.add("displaySatName:" + (s ? s->name().toStdString() : "")); };
  h.resetVFOSlider = [&log] { log.add("resetVFOSlider"); };
  h.showRadioErrors = [&log](int n) { log.add("showRadioErrors:" + std::to_string(n)); };
  h.turnBeaconSwitchOff = [&log] { log.add("turnBeaconSwitchOff"); };
  h.betweenPassesEnabled = [] { return false; };
  h.updateRotors = [&log](SatelliteObject&, bool) { log.add("updateRotors"); };
  h.updateRotorPanel = [&log](SatelliteObject&) { log.add("updateRotorPanel"); };
  h.parkRotorTask = [&log](bool now) { log.add(std::string("parkRotorTask:") + (now ? "YES" : "NO")); };
  h.visibleWarning = [&log](SatelliteObject&) { log.add("visibleWarning"); };
  h.overheadWarning = [&log](SatelliteObject&) { log.add("overheadWarning"); };
  h.minuteWarnings = [&log](SatelliteObject&) { log.add("minuteWarnings"); };
  h.scheduleWarning = [&log](SatelliteObject&) { log.add("scheduleWarning"); };
  h.noLongerVisibleWarning = [&log](SatelliteObject& s) { log.add("noLongerVisibleWarning:" + s.name().toStdString()); };
  h.nextSatelliteAnnouncement = [&log](SatelliteObject&) { log.add("nextSatelliteAnnouncement"); };
  h.dumpSpeechBuffer = [&log] { log.add("dumpSpeechBuffer"); };
  h.announce = [&log](const QString& t) { log.add("announce:" + t.toStdString()); };
  h.timeSlidingStarted = [&log] { log.add("timeSlidingStarted"); };
  h.timeSlidingDone = [&log] { log.add("timeSlidingDone"); };
  h.updateTrackList = [&log] { log.add("updateTrackList"); };
  h.updateHorizonView = [&log] { log.add("updateHorizonView"); };
  h.sunCalculated = [&log] { log.add("sunCalculated"); };
  h.showMapStatus = [&log](const QString& t, bool, bool) { log.add("mapStatus:" + t.toStdString()); };
  h.fillChannelPopup = [&log](const QStringList& titles, int selected) {
    log.add("fillChannelPopup:" + titles.join("|").toStdString() + "@" + std::to_string(selected));
  };
  h.displayStatus = [&log](SatelliteObject*, bool) { log.add("displayStatus"); };
  h.notify = [&log](const QString& title, const QString& text) {
    log.add("notify:" + title.toStdString() + ":" + text.toStdString());
  };
  h.autoUpdateKepsEnabled = [] { return false; };
  h.leftMouseButtonDown = [] { return false; };
}

// A satellite with one channel, placed by hand.
inline SatellitePtr satWithChannel(const QString& name, double downlinkMhz = 145.96, double uplinkMhz = 435.25,
                                   double beaconMhz = 0.0, const QString& channelName = "FM") {
  auto sat = std::make_shared<SatelliteObject>(name);
  auto channel = std::make_shared<ChannelObject>(channelName);
  channel->downlink = downlinkMhz;
  channel->uplink = uplinkMhz;
  channel->beacon = beaconMhz;
  sat->setModes({channel});
  sat->numberOfActiveChannels = 1;
  return sat;
}

// A shell on a virtual clock with a private home and settings file; nothing fires until the test
// advances the clock.
class ShellTest : public ::testing::Test {
 protected:
  ShellTest() {
    setScheduler(&clock);
    shell = std::make_unique<AppShell>();
    defaults = &shell->app.defaults();
    recordHooks(shell->hooks, calls, &shell->state.mVFO());
    shell->tick.postSatChanged = [this](const QString& sat, const QString& channel) {
      calls.add("satChanged:" + sat.toStdString() + ":" + channel.toStdString());
    };
  }
  ~ShellTest() override {
    shell->loop.stopTimers();
    shell->drainQueues();
    mainQueue().pump();
    shell.reset();
    mainQueue().pump();
    setScheduler(nullptr);
  }

  // Runs the calculation queues and the main queue dry.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      shell->drainQueues();
      mainQueue().pump();
    }
  }

  TempHome home;
  VirtualScheduler clock;
  std::unique_ptr<AppShell> shell;
  Defaults* defaults = nullptr;  // the controller's
  CallLog calls;
};

}  // namespace zm::test
