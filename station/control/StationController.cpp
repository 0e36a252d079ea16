// The station controller's life: construction with the rotor server's hooks, its queues, the bus
// observers, the tabs' refresh and its attach to the catalogue. The work itself is in control/, one file per concern.

#include "station/control/StationController.h"

#include "station/control/StationInternals.h"

namespace zm {

using namespace station_detail;

// Sets up and takes down the station controller and connects it to outside events. The constructor
// builds the rotor server client with hooks that carry its connection, errors and readings into
// the rotor state. A separate call to observeNotifications subscribes to three bus messages, which
// lead to moon pointing, fine tuning and the S-meter. Queued work and bus callbacks hold a copy of
// alive_ and do nothing once the destructor has cleared it.
StationController::StationController(ShellCore& shell, OrbitController& orbit, StationViews& views,
                                     StationAnnouncer& announcer)
    : shell_(shell), orbit_(orbit), views_(views), announcer_(announcer) {
  rotorCtx_.virtualVFO = &virtualVFO_;
  RotorServerClient::Hooks hooks;
  hooks.connected = [this](const QString&, int port) {
    // The rotor counts as connected once the server answers; its start sequence asks for its limits.
    SiteRec& site = shell_.state.getSiteRec();
    // For the server this holds a network port number, not a descriptor, so SendAzElFiltered
    // checks the connection instead of this value.
    rotor1Fd_ = port;
    rotorErrors_ = 0;
    site.rotor_enabled = true;
    shell_.app.defaults().setValue("rotor_enabled", true);
    views_.rotorSwitch(rotorSwitchOn_, rotorDriverNameNow() + (rotorSwitchOn_ ? " Enabled" : " Disabled"));
    auto alive = alive_;
    // The start sequence runs on the move-rotors queue, so rotor_enabled is set before
    // rotorDriverStarted_; until the sequence succeeds, updateRotors queues no move.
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
  // The context only borrows the client; rotorServer_ owns it.
  rotorCtx_.rotorServer = rotorServer_.get();
}

// The flag is cleared first so that tasks still queued return early. The client is destroyed here,
// while the members its hooks use still exist.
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

// Moves a view update to the main queue from whichever queue calls it; fn needs no alive check of
// its own.
void StationController::show(const std::function<void()>& fn) {
  auto alive = alive_;
  mainQueue().post([alive, fn] {
    if (*alive) fn();
  });
}

// Returns true only when all three subscriptions got a nonzero id. After a partial failure the
// successful ones stay active until the destructor removes them.
bool StationController::observeNotifications() {
  if (!bus::available()) return false;
  auto alive = alive_;
  observers_[0] = bus::addObserver("com.brambleworks.selenar_rotate",
                                   [this, alive](const QString&, const QString&, const QVariantMap& info) {
                                     if (*alive) distributedRotateNotification(info);
                                   });
  observers_[1] = bus::addObserver(
      "com.brambleworks.flex_fine_tune", [this, alive](const QString&, const QString&, const QVariantMap& info) {
        const std::optional<double> step = bus::numberFrom(info, "stepMHz");
        if (!*alive) return;
        if (!step || !std::isfinite(*step)) {
          logLine("distributedFineTuneNotificationCallback:dropped, stepMHz missing or not a number");
          return;
        }
        // A yes-or-no value (a number counts as one, a missing one as no); a text or a list does not.
        const QVariant active = info.value("active", false);
        // Without this check toBool would accept text, and QVariant reads a word such as "no" as
        // true.
        if (active.metaType().id() != QMetaType::Bool && !bus::numberFrom(info, "active")) {
          logLine("distributedFineTuneNotificationCallback:dropped, active not a yes-or-no value");
          return;
        }
        flexFineTunedActiveVFO(active.toBool(), *step);
      });
  observers_[2] = bus::addObserver(
      "com.brambleworks.flex_s_meter", [this, alive](const QString&, const QString&, const QVariantMap& info) {
        const std::optional<double> v = bus::numberFrom(info, "newValue");
        if (!*alive) return;
        // A NaN or infinite reading is dropped here, before it can reach the meter.
        if (!v || !std::isfinite(*v)) {
          logLine("distributedSMeterNotificationCallback:dropped, newValue missing or not a number");
          return;
        }
        flexSMeter(*v);
      });
  return observers_[0] && observers_[1] && observers_[2];
}

void StationController::updateVFOPanel(SatelliteObject& sat) {
  views_.vfoPanel(sat);
}

void StationController::updateRotorPanel(SatelliteObject& sat) {
  views_.rotorPanel(sat);
}

void StationController::updateMoonRotorPanel() {
  views_.moonRotorPanel(moonAz_, moonEl_, moonRange_);
}

bool StationController::betweenPassesEnabled() const { return orbit_.betweenPassesEnabled(); }

ChannelPtr StationController::betweenPassesChannel() const { return orbit_.bp_mode_rec(); }

}  // namespace zm
