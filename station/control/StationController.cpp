// The station controller's life: construction with the rotor server's hooks, its queues, the bus
// observers and the shell's slots. The work itself is in control/, one file per concern.

#include "station/control/StationController.h"

#include "station/control/StationInternals.h"

namespace zm {

using namespace station_detail;

StationController::StationController(AppShell& shell) : shell_(shell) {
  rotorCtx_.virtualVFO = &virtualVFO_;
  RotorServerClient::Hooks hooks;
  hooks.connected = [this](const QString&, int port) {
    // The rotor counts as connected once the server answers; its start sequence asks for its limits.
    SiteRec& site = shell_.state.getSiteRec();
    rotor1Fd_ = port;
    rotorErrors_ = 0;
    site.rotor_enabled = true;
    shell_.app.defaults().setValue("rotor_enabled", true);
    if (views.rotorSwitch) views.rotorSwitch(rotorSwitchOn_, rotorDriverNameNow() + (rotorSwitchOn_ ? " Enabled" : " Disabled"));
    auto alive = alive_;
    rotorQueue().post([this, alive, port] {
      if (*alive) rotorDriverStarted_ = startRotorDriverNow(kRotorDriverServer, port, shell_.state.rotorDebug());
    });
  };
  hooks.disconnected = [this](const std::optional<QString>& error) { rotorServerDisconnected(error); };
  hooks.rotorError = [this](const QString& where, int err) { rotorError(where, err); };
  hooks.azimuthRead = [this](double az) { shell_.state.getSiteRec().rotor_az_read = az; };
  hooks.elevationRead = [this](double el) {
    shell_.state.getSiteRec().rotor_el_read = el;
    rotorErrors_ = 0;
    flashRotorBulb(StationLight::blue);
  };
  rotorServer_ = std::make_unique<RotorServerClient>(mainQueue(), rotorQueue(), std::move(hooks));
  rotorCtx_.rotorServer = rotorServer_.get();
}

StationController::~StationController() {
  *alive_ = false;
  stopReadBackTimer();
  rotorServer_->closeHamlibNETrigctlRotor();
  rotorServer_.reset();
  for (int& t : observers_) {
    if (t) bus::removeObserver(t);
    t = 0;
  }
}

SerialQueue& StationController::radioQueue() { return shell_.app.queue(AppController::Queue::tuneRadio); }

SerialQueue& StationController::rotorQueue() { return shell_.app.queue(AppController::Queue::moveRotors); }

void StationController::show(const std::function<void()>& fn) {
  auto alive = alive_;
  mainQueue().post([alive, fn] {
    if (*alive) fn();
  });
}

bool StationController::observeNotifications() {
  if (!bus::available()) return false;
  auto alive = alive_;
  observers_[0] = bus::addObserver("com.brambleworks.selenar_rotate",
                                   [this, alive](const QString&, const QString&, const QVariantMap& info) {
                                     if (*alive) distributedRotateNotification(info);
                                   });
  observers_[1] = bus::addObserver(
      "com.brambleworks.flex_fine_tune", [this, alive](const QString&, const QString&, const QVariantMap& info) {
        bool ok = false;
        const double step = info.value("stepMHz").toDouble(&ok);
        if (!*alive) return;
        if (!ok || !std::isfinite(step)) {
          logLine("distributedFineTuneNotificationCallback:dropped, stepMHz missing or not a number");
          return;
        }
        flexFineTunedActiveVFO(info.value("active").toBool(), step);
      });
  observers_[2] = bus::addObserver(
      "com.brambleworks.flex_s_meter", [this, alive](const QString&, const QString&, const QVariantMap& info) {
        bool ok = false;
        const double v = info.value("newValue").toDouble(&ok);
        if (!*alive) return;
        if (!ok || !std::isfinite(v)) {
          logLine("distributedSMeterNotificationCallback:dropped, newValue missing or not a number");
          return;
        }
        flexSMeter(v);
      });
  return observers_[0] && observers_[1] && observers_[2];
}

void attachStationControl(AppShell& shell, StationController& station) {
  ShellHooks& h = shell.hooks;
  h.updateVFO = [&station](SatelliteObject& sat, bool changed) { station.updateVFO(sat, changed); };
  // Between passes the radio parks on the first channel of the "BetweenPasses" entry.
  station.betweenPassesChannel = [&shell] { return shell.app.orbit().bp_mode_rec(); };
  h.radioPollingWork = [&shell, &station](bool visible, int driver, bool debug) {
    station.radioPollingWork(shell.state.mainSatObj(), visible, driver, debug);
  };
  h.radioUpdateStats = [&station](bool reset) { station.radioUpdateStats(reset); };
  h.calculateFrequencies = [&shell](SatelliteObject& sat, VFORecord& vfo) {
    calculateFrequencies(sat, shell.state.getSiteRec(), vfo, nullptr);
  };
  h.loadTweaksForSat = [&shell](SatelliteObject& sat) { loadTweaksForSat(sat, shell.app.defaults()); };
  h.saveTweaksForSat = [&shell](SatelliteObject& sat) { saveTweaksForSat(sat, shell.app.defaults()); };
  // Restoring the default modes clears every satellite's offsets.
  shell.app.orbit().hooks.zeroAndSaveTweaks = [&shell] {
    if (const auto all = shell.app.allSatellitesArray("zeroAndSaveTweaks"))
      zeroAndSaveTweaks(*all, shell.app.defaults());
  };
  h.updateVFOPanel = [&station](SatelliteObject& sat) {
    if (station.views.vfoPanel) station.views.vfoPanel(sat);
  };
  h.updateRotors = [&station](SatelliteObject& sat, bool debug) { station.updateRotors(sat, debug); };
  h.updateRotorPanel = [&station](SatelliteObject& sat) {
    if (station.views.rotorPanel) station.views.rotorPanel(sat);
  };
  h.parkRotorTask = [&station](bool evenIfVisible) { station.parkRotorTask(evenIfVisible); };
  // The shut-down thread's calls.
  h.drainRadioSerialQueue = [&station](bool on) { station.setDrainRadioSerialQueue(on); };
  h.radioPortFileDescriptor = [&station] { return station.radioPortFileDescriptor(); };
  h.rotorPortFileDescriptor = [&station] { return station.rotorPortFileDescriptor(); };
  h.rotorDriver = [&station] { return station.rotorDriver(); };
  h.bwsdrVFO = [&station](double up, double down, int mode, double tone, double ctone, bool changed) {
    station.bwsdrVFO(up, down, mode, tone, ctone, changed);
  };
  h.broadcastVFO = [&station](double up, double down, int mode, double tone, double ctone) {
    station.broadcastVFO(up, down, mode, tone, ctone);
  };
  h.radioError = [&station](const QString& where) { station.radioError(where, errno); };
  h.flashRadioBulbGreen = [&station] { station.flashRadioBulb(StationLight::green); };
  h.stopRadioDriver = [&station](int driver, bool debug) { station.stopRadioDriver(driver, debug); };
  h.closeRotorPorts = [&station](int driver, bool debug) { station.closeRotorsForShutDown(driver, debug); };
  station.observeNotifications();
}

}  // namespace zm
