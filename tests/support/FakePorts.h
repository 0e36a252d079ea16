#pragma once
// One recorder per shell port, shared by the tests: each call is written into a CallLog (when one is
// given) as the test reads it back ("updateVFO:YES", "parkRotorTask:NO", ...), and the few answers a
// port gives are plain fields a test sets. Without a log the fakes are quiet (benchmarks).

#include "shell/ports/CataloguePort.h"
#include "shell/ports/ElementUpdatesPort.h"
#include "shell/ports/MapsPort.h"
#include "shell/ports/ContactsStartPort.h"
#include "shell/ports/PreferencesPort.h"
#include "shell/ports/RadioPort.h"
#include "shell/ports/RotorPort.h"
#include "shell/ports/ServiceViewsPort.h"
#include "shell/ports/StationStartPort.h"
#include "shell/ports/WindowsStartPort.h"
#include "shell/ports/SpeechPort.h"
#include "shell/ports/StatusDisplayPort.h"
#include "shell/Notifications.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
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

inline std::string recordedYesNo(bool on) { return on ? "YES" : "NO"; }

class FakeRadioPort : public RadioPort {
 public:
  explicit FakeRadioPort(CallLog* log = nullptr) : log_(log) {}

  // When set, each tuning also logs the downlink shift then in use ("tunedWithRX:..."), to show the
  // order within a tick.
  VFORecord* vfo = nullptr;
  std::atomic<bool> betweenPasses{false};
  std::atomic<int> fd{-1};  // radioPortFileDescriptor; stopRadioDriver closes it

  void calculateFrequencies(SatelliteObject&, VFORecord&) override { add("calculateFrequencies"); }
  void updateVFO(SatelliteObject&, bool changed) override {
    add("updateVFO:" + recordedYesNo(changed));
    if (vfo) add("tunedWithRX:" + std::to_string(vfo->dopplerRX.load()));
  }
  void updateVFOPanel(SatelliteObject&) override { add("updateVFOPanel"); }
  void radioPollingWork(bool visible, int, bool) override { add("radioPollingWork:" + recordedYesNo(visible)); }
  void radioUpdateStats(bool reset) override { add("radioUpdateStats:" + recordedYesNo(reset)); }
  void drainRadioSerialQueue(bool on) override { add("drainRadioSerialQueue:" + recordedYesNo(on)); }
  bool betweenPassesEnabled() override { return betweenPasses; }
  void loadTweaksForSat(SatelliteObject& sat) override { add("loadTweaksForSat:" + sat.name().toStdString()); }
  void saveTweaksForSat(SatelliteObject& sat) override { add("saveTweaksForSat:" + sat.name().toStdString()); }
  void resetVFOSlider() override { add("resetVFOSlider"); }
  void showRadioErrors(int errors) override { add("showRadioErrors:" + std::to_string(errors)); }
  void turnBeaconSwitchOff() override { add("turnBeaconSwitchOff"); }
  int radioPortFileDescriptor() override { return fd; }
  void bwsdrVFO(double up, double down, int, double, double, bool changed) override {
    add("bwsdrVFO:" + std::to_string(up) + ":" + std::to_string(down) + ":" + recordedYesNo(changed));
  }
  void broadcastVFO(double up, double down, int, double, double) override {
    add("broadcastVFO:" + std::to_string(up) + ":" + std::to_string(down));
  }
  void radioError(const QString& where) override { add("radioError:" + where.toStdString()); }
  void flashRadioBulbGreen() override { add("flashRadioBulbGreen"); }
  void stopRadioDriver(int radioDriver, bool) override {
    add("stopRadioDriver:" + std::to_string(radioDriver));
    fd = -1;
  }
  void stopSerialNotifications() override { add("stopSerialNotifications"); }

 private:
  void add(std::string call) {
    if (log_) log_->add(std::move(call));
  }
  CallLog* log_;
};

class FakeRotorPort : public RotorPort {
 public:
  explicit FakeRotorPort(CallLog* log = nullptr) : log_(log) {}

  std::atomic<int> driver{0};  // rotorDriver
  std::atomic<int> fd{-1};     // rotorPortFileDescriptor; closeRotorPorts closes it

  void updateRotors(SatelliteObject&, bool) override { add("updateRotors"); }
  void updateRotorPanel(SatelliteObject&) override { add("updateRotorPanel"); }
  void updateMoonRotorPanel() override { add("updateMoonRotorPanel"); }
  void parkRotorTask(bool evenIfSatIsVisible) override { add("parkRotorTask:" + recordedYesNo(evenIfSatIsVisible)); }
  void prepRotorTask() override { add("prepRotorTask"); }
  int rotorDriver() override { return driver; }
  int rotorPortFileDescriptor() override { return fd; }
  void closeRotorPorts(int rotorDriver, bool) override {
    add("closeRotorPorts:" + std::to_string(rotorDriver));
    fd = -1;
  }

 private:
  void add(std::string call) {
    if (log_) log_->add(std::move(call));
  }
  CallLog* log_;
};

// The catalogue: every call goes to the real one (the orbit controller's) unless the test replaces the
// pass search or the Sun-and-Moon loader; without a real one the calls do nothing.
class FakeCataloguePort : public CataloguePort {
 public:
  explicit FakeCataloguePort(CataloguePort* real = nullptr) : real(real) {}

  CataloguePort* real;
  std::function<void(SatelliteObject& sat, double lookAheadDays, double utc, SiteRec& site)> passSearch;
  std::function<void()> sunAndMoonLoader;

  void satelliteCalculations(SatelliteObject& sat, double lookAheadDays, double utc, SiteRec& site) override {
    if (passSearch) {
      passSearch(sat, lookAheadDays, utc, site);
    } else if (real) {
      real->satelliteCalculations(sat, lookAheadDays, utc, site);
    }
  }
  void loadSunAndMoon() override {
    if (sunAndMoonLoader) {
      sunAndMoonLoader();
    } else if (real) {
      real->loadSunAndMoon();
    }
  }
  QString chooseElementFile() override { return real ? real->chooseElementFile() : QString(); }
  bool loadKeps(const QString& path) override { return real && real->loadKeps(path); }
  void removeDuplicateSatellites() override {
    if (real) real->removeDuplicateSatellites();
  }
  void readAllModes() override {
    if (real) real->readAllModes();
  }
  void sortModes() override {
    if (real) real->sortModes();
  }
  void loadSatelliteNameTranslations() override {
    if (real) real->loadSatelliteNameTranslations();
  }
};

class FakeMapsPort : public MapsPort {
 public:
  explicit FakeMapsPort(CallLog* log = nullptr) : log_(log) {}

  std::atomic<int> mapTasks{0};        // the map's draws, counted (the map timer's come often)
  std::atomic<bool> fullScreen{false};  // fullScreenGlobeVisible; wantsNormalScreen leaves it
  QByteArray png;                       // gatewayPngData's picture (main queue); empty: no map shown
  bool pngLater = false;                // the picture is held until answerPng (a globe's images still read)
  std::function<void(const QByteArray&)> heldPng;
  void answerPng() { std::exchange(heldPng, {})(png); }

  void mapTask() override { ++mapTasks; }
  void timeSlidingStarted() override { add("timeSlidingStarted"); }
  void timeSlidingDone() override { add("timeSlidingDone"); }
  void updateHorizonView() override { add("updateHorizonView"); }
  void sunCalculated() override { add("sunCalculated"); }
  bool fullScreenGlobeVisible() override { return fullScreen; }
  void wantsNormalScreen() override {
    add("wantsNormalScreen");
    fullScreen = false;
  }
  void gatewayPngData(double compression, std::function<void(const QByteArray& png)> done) override {
    add("gatewayPngData:" + std::to_string(compression));
    if (pngLater)
      heldPng = std::move(done);
    else
      done(png);
  }

 private:
  void add(std::string call) {
    if (log_) log_->add(std::move(call));
  }
  CallLog* log_;
};

// A recorder base for the ports whose calls carry nothing the tests read but their name.
class FakePortLog {
 public:
  explicit FakePortLog(CallLog* log) : log_(log) {}

 protected:
  void add(std::string call) {
    if (log_) log_->add(std::move(call));
  }

 private:
  CallLog* log_;
};

// The station's start-up steps, recorded; the pages' and the devices' steps also go to the real host
// when a test gives one.
class FakeStationStartPort : public StationStartPort, FakePortLog {
 public:
  explicit FakeStationStartPort(CallLog* log = nullptr) : FakePortLog(log) {}

  StationStartPort* real = nullptr;

  void refreshSerialPorts() override { add("refreshSerialPorts"); }
  void registerDistributedNotifications() override { add("registerDistributedNotifications"); }
  void updateRadioPrefsPanel() override {
    add("updateRadioPrefsPanel");
    if (real) real->updateRadioPrefsPanel();
  }
  void openRadioAndRotor() override {
    add("openRadioAndRotor");
    if (real) real->openRadioAndRotor();
  }
};

// The windows' start-up steps, recorded; each also goes to the real host when a test gives one (the
// composition's, pointed at the views the test placed).
class FakeWindowsStartPort : public WindowsStartPort, FakePortLog {
 public:
  explicit FakeWindowsStartPort(CallLog* log = nullptr) : FakePortLog(log) {}

  WindowsStartPort* real = nullptr;
  std::atomic<int> alertAnswer{-1};  // the button runAlert answers without a real host (-1: none)

  void loadTrackList() override {
    add("loadTrackList");
    if (real) real->loadTrackList();
  }
  void setupSecondObserver() override {
    add("setupSecondObserver");
    if (real) real->setupSecondObserver();
  }
  void readCountryBoundaries() override {
    add("readCountryBoundaries");
    if (real) real->readCountryBoundaries();
  }
  void startMapsAndTrackList() override {
    add("startMapsAndTrackList");
    if (real) real->startMapsAndTrackList();
  }
  void inhibitSunShadow(bool inhibit) override {
    add("inhibitSunShadow:" + recordedYesNo(inhibit));
    if (real) real->inhibitSunShadow(inhibit);
  }
  void bringWindowToFront() override {
    add("bringWindowToFront");
    if (real) real->bringWindowToFront();
  }
  int runAlert(const QString& message, const QString& informative, const QStringList& buttons) override {
    add("runAlert:" + message.toStdString());
    return real ? real->runAlert(message, informative, buttons) : alertAnswer.load();
  }
};

class FakeContactsStartPort : public ContactsStartPort, FakePortLog {
 public:
  explicit FakeContactsStartPort(CallLog* log = nullptr) : FakePortLog(log) {}

  void loadRejectedPrefixes() override { add("loadRejectedPrefixes"); }
  void startReferenceData() override { add("startReferenceData"); }
};

// The settings' calls to the preferences held elsewhere, recorded; each also goes to the real host
// when a test gives one.
class FakePreferencesPort : public PreferencesPort, FakePortLog {
 public:
  explicit FakePreferencesPort(CallLog* log = nullptr) : FakePortLog(log) {}

  PreferencesPort* real = nullptr;
  std::vector<bool> appearances;  // each applyAppearance, in order (main queue)
  std::vector<bool> speechItems;  // each showSpeechItem, in order

  void controlsChanged() override {
    add("controlsChanged");
    if (real) real->controlsChanged();
  }
  void applyFloating(bool floating) override {
    add("applyFloating:" + recordedYesNo(floating));
    if (real) real->applyFloating(floating);
  }
  void showSpeechItem(bool on) override {
    speechItems.push_back(on);
    if (real) real->showSpeechItem(on);
  }
  void applyAppearance(bool dark) override {
    appearances.push_back(dark);
    add("applyAppearance:" + recordedYesNo(dark));
    if (real) real->applyAppearance(dark);
  }
  void saveOtherPrefs() override {
    add("saveOtherPrefs");
    if (real) real->saveOtherPrefs();
  }
  void modeFileChanged() override {
    add("modeFileChanged");
    if (real) real->modeFileChanged();
  }
};

// The main window's status display, recorded; each call also goes to the real host when a test gives
// one (the composition's, pointed at the window, the Track List or the station's tabs the test placed).
class FakeStatusDisplayPort : public StatusDisplayPort, FakePortLog {
 public:
  explicit FakeStatusDisplayPort(CallLog* log = nullptr) : FakePortLog(log) {}

  StatusDisplayPort* real = nullptr;

  void fillChannelPopup(const QStringList& titles, int selected) override {
    add("fillChannelPopup:" + titles.join("|").toStdString() + "@" + std::to_string(selected));
    if (real) real->fillChannelPopup(titles, selected);
  }
  void displayStatus(SatelliteObject* mainSat, bool prefsWork) override {
    add("displayStatus");
    if (real) real->displayStatus(mainSat, prefsWork);
  }
  void displaySatName(SatelliteObject* sat) override {
    add("displaySatName:" + (sat ? sat->name().toStdString() : ""));
    if (real) real->displaySatName(sat);
  }
  void showMapStatus(const QString& text, bool arrowRed, bool arrowGreen) override {
    add("mapStatus:" + text.toStdString());
    if (real) real->showMapStatus(text, arrowRed, arrowGreen);
  }
  void updateTrackList() override {
    add("updateTrackList");
    if (real) real->updateTrackList();
  }
  bool leftMouseButtonDown() override { return real && real->leftMouseButtonDown(); }
};

// The user notifications as posted (on the main queue), written into the log as "notify:title:text".
inline void recordNotifications(Notifications& notifications, CallLog& log) {
  notifications.post = [&log](const QString& title, const QString& text, const QString&) {
    log.add("notify:" + title.toStdString() + ":" + text.toStdString());
  };
}

class FakeSpeechPort : public SpeechPort {
 public:
  explicit FakeSpeechPort(CallLog* log = nullptr) : log_(log) {}

  std::atomic<int> speakingFor{0};    // speaking answers yes this many more times
  std::atomic<int> speakingAsked{0};  // how often speaking was asked

  void visibleWarning(SatelliteObject&) override { add("visibleWarning"); }
  void overheadWarning(SatelliteObject&) override { add("overheadWarning"); }
  void minuteWarnings(SatelliteObject&) override { add("minuteWarnings"); }
  void scheduleWarning(SatelliteObject&) override { add("scheduleWarning"); }
  void noLongerVisibleWarning(SatelliteObject& sat) override { add("noLongerVisibleWarning:" + sat.name().toStdString()); }
  void nextSatelliteAnnouncement(SatelliteObject&) override { add("nextSatelliteAnnouncement"); }
  void dumpSpeechBuffer() override { add("dumpSpeechBuffer"); }
  void announce(const QString& text) override { add("announce:" + text.toStdString()); }
  bool speaking() override {
    ++speakingAsked;
    if (speakingFor <= 0) return false;
    --speakingFor;
    return true;
  }

 private:
  void add(std::string call) {
    if (log_) log_->add(std::move(call));
  }
  CallLog* log_;
};

// The services' views, recorded.
class FakeServiceViewsPort : public ServiceViewsPort, FakePortLog {
 public:
  explicit FakeServiceViewsPort(CallLog* log = nullptr) : FakePortLog(log) {}

  void showGatewaySwitch(bool on) override { add("showGatewaySwitch:" + recordedYesNo(on)); }
  void showSpeechSwitch(bool on) override { add("showSpeechSwitch:" + recordedYesNo(on)); }
  void showVoices() override { add("showVoices"); }
  void siteChosen() override { add("siteChosen"); }
  void locationsChanged() override { add("locationsChanged"); }
};

class FakeElementUpdatesPort : public ElementUpdatesPort {
 public:
  explicit FakeElementUpdatesPort(CallLog* log = nullptr) : log_(log) {}

  std::atomic<bool> autoUpdate{false};  // autoUpdateKepsEnabled
  std::atomic<bool> newer{false};       // newerKepsOnServer

  bool autoUpdateKepsEnabled() override { return autoUpdate; }
  void newerKepsOnServer(std::function<void(bool)> answer) override {
    add("newerKepsOnServer");
    answer(newer);
  }
  void downloadKeps() override { add("downloadKeps"); }
  void showAutoUpdateText(const QString& text) override { add("showAutoUpdateText:" + text.toStdString()); }

 private:
  void add(std::string call) {
    if (log_) log_->add(std::move(call));
  }
  CallLog* log_;
};

}  // namespace zm::test
