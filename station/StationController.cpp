/*
 * Turns the tracked satellite's channel and position into commands for a radio and an antenna
 * rotor, and carries their answers and failures back to the window. Work starts on the caller's
 * queue, where frequencies or angles are computed, moves to the radio or rotor queue for serial
 * traffic, and returns to the main queue for the views. The port descriptors tie these steps
 * together: -1 means closed, while network outputs store a marker or a port number there. Tasks
 * posted to a queue carry a copy of a shared flag and give up once the controller is gone.
 * Repeated failures are counted and end in the port being closed.
 */
#include "station/StationController.h"

#include "app/Announcements.h"
#include "app/AppShell.h"
#include "foundation/TimedLock.h"
#include "foundation/ui/Alerts.h"
#include "orbit/OrbitController.h"
#include "orbit/model/ProgramTime.h"
#include "orbit/propagation/Propagation.h"
#include "platform/bus.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/RepeatingTimer.h"
#include "platform/dispatch/Scheduler.h"
#include "platform/log.h"
#include "station/radio/FrequencyRules.h"
#include "station/radio/FrequencyTweaks.h"
#include "station/radio/RadioDriver.h"
#include "station/radio/RadioModels.h"
#include "station/radio/SerialRadioLink.h"
#include "station/rotor/RotorServerClient.h"
#include "station/serial/SerialPort.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace zm {

// Mode kinds whose dial is never read back: FM, packet and digital voice.
bool dialReadAllowedForKind(int kind) {
  // The kind can also be -1, which radioPollingWork passes when no channel is selected. That value
  // falls to the default and permits reading here, but checkTuningDialChanged then stops because
  // it needs a channel.
  switch (kind) {
    case 1: case 2: case 6: case 7: case 11: case 13: case 20: case 21: case 23: case 24: case 25:
      return false;
    default:
      return true;
  }
}

namespace {

// Stored in the radio descriptor when the output is another program or the network, so that "not
// -1" still means open. Both markers are positive, so a test for fd >= 0 does not prove a real
// descriptor; ask isMarker before reading from or closing one.
constexpr int kSdrMarker = 100;
constexpr int kUdpMarker = kReportPortUdp;  // 9932
// Seconds on the monotonic clock. checkSquelch counts an answer that takes longer than this as a
// radio error, even though the value did arrive.
constexpr double kSquelchTimeOut = 0.5;

// Intervals such as lamp flashes and update rates use the monotonic clock, which a clock
// adjustment does not disturb. The wall clock serves the rotor's timestamps and the look-ahead
// position, which needs the real time.
double nowMono() { return scheduler().monotonicNow(); }
double nowWall() { return scheduler().wallNow(); }

// Rounding makes repeats comparable as integers. For example 145.8000004 MHz is 145800000.4 Hz and
// becomes 145800000, the same as 145.8 MHz, so a change too small to matter does not count as a
// new frequency.
long long wholeHz(double mhz) { return std::llround(mhz * 1e6); }


// A descriptor that is open and whose device has not gone away.
bool descriptorLinked(int fd) {
  // A device node that has been removed can leave its descriptor open, and fstat then still
  // succeeds. The link count falls to 0 in that case, which is how an unplugged adapter is noticed
  // before a read is tried.
  if (fd < 0) return false;
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

QString tone1(double hz) { return QString::asprintf("%0.1f", hz); }

bool isMarker(int fd) { return fd == kSdrMarker || fd == kUdpMarker; }

}  // namespace

// The same point in the sky reached with the antenna tipped over backwards: azimuth turns by 180
// degrees and elevation is mirrored about the zenith. Azimuth 200 with elevation 30 becomes 20 and
// 150; azimuth 90 with elevation 10 becomes 270 and 170. An azimuth of exactly 180 gives 360, not
// 0.
AzEl flippedAzEl(double azimuth, double elevation) {
  return {azimuth > 180.0 ? azimuth - 180.0 : azimuth + 180.0, 180.0 - elevation};
}

// Decides whether a requested position is far enough from the last one to send, and where to aim.
// With a filter of 2 and a last azimuth of 100 at unchanged elevation, 101.5 is held back, 103 is
// sent as 104.5 at speed 1, and 110 is sent as it stands at speed 4. The difference is a plain
// subtraction without wrapping at north, so going from 359 to 1 counts as 358 degrees and takes
// the speed 4 branch.
RotorCommand rotorCommandFiltered(double azimuth, double elevation, double lastAzimuth, double lastElevation,
                                  double filter, bool ignoreFilter) {
  RotorCommand c;
  const double dA = azimuth - lastAzimuth;
  const double dE = elevation - lastElevation;
  // Both axes must lie within the filter for the command to be held back; a change on one axis
  // sends both. A change equal to the filter is still held back. The returned command then keeps
  // its default state, and callers look at its send flag before using the angles.
  if (std::fabs(dA) <= filter && std::fabs(dE) <= filter && !ignoreFilter) return c;
  c.send = true;
  if (std::fabs(dA) < 2 * filter && std::fabs(dE) < 2 * filter) {
    // Lead by half the last change so a slow pass is met rather than chased.
    c.azimuth = std::clamp(azimuth + dA / 2, 0.0, 360.0);
    c.elevation = elevation + dE / 2;
    c.speed = 1;
  } else {
    c.azimuth = std::clamp(azimuth, 0.0, 360.0);
    c.elevation = elevation;
    c.speed = 4;
  }
  // The upper limit is 180 and not 90 because a flipped rotor works in the far half of the
  // elevation range. The lead added above can also push a value slightly past either end.
  c.elevation = std::clamp(c.elevation, 0.0, 180.0);
  return c;
}

// Checks the three numbers of a position message against a table of key, destination and permitted
// range, and gives up at the first one that fails. A partly filled position is therefore discarded
// and the caller receives either three usable numbers or nothing. Azimuth may lie outside 0 to
// 360, so a value such as -10 is accepted as it is.
std::optional<SelenarPosition> selenarPositionFromMessage(const QVariantMap& userInfo) {
  SelenarPosition p;
  struct Field {
    const char* key;
    double* out;
    double lo, hi;
  };
  const Field fields[] = {{"azimuth", &p.azimuth, -360.0, 720.0},
                          {"elevation", &p.elevation, -90.0, 90.0},
                          {"range", &p.range, 0.0, 1.0e7}};
  for (const Field& f : fields) {
    const auto it = userInfo.constFind(QString::fromLatin1(f.key));
    bool ok = false;
    const double v = it == userInfo.constEnd() ? 0.0 : it->toDouble(&ok);
    // The finite check cannot be left to the range test: a NaN compares false with both limits and
    // would pass as if it were in range.
    if (!ok || !std::isfinite(v) || v < f.lo || v > f.hi) {
      logf("distributedRotateNotificationCallback:dropped, %s %s", f.key,
           it == userInfo.constEnd() ? "missing" : "not a usable number");
      return std::nullopt;
    }
    *f.out = v;
  }
  return p;
}

// The elevation slider is a dial whose scale is turned by 90 degrees against the rotor's. Position
// 270 means elevation 0, 315 means 45, 0 means 90 and 90 means 180. Positions 91 to 269 and
// negative ones have no elevation and give nullopt, which az_el_Moved answers with a beep.
std::optional<double> rotorElevationForSlider(int sliderValue) {
  if (sliderValue >= 0 && sliderValue <= 90) return sliderValue + 90.0;
  if (sliderValue >= 270) return sliderValue - 270.0;
  return std::nullopt;
}

// The inverse of rotorElevationForSlider, with fractions cut off: 45.7 gives 315, 90 gives 0 and
// 180 gives 90. Elevation 90 has two slider positions, 0 and 360, and this returns 0.
int sliderForRotorElevation(double elevation) {
  const int e = static_cast<int>(elevation);
  return elevation >= 90.0 ? e - 90 : e + 270;
}

StationController::StationController(AppShell& shell) : shell_(shell) {
  // The rotor context borrows raw pointers to members of this controller, here the virtual VFO and
  // below the server client. It must not be used after the controller has been destroyed.
  rotorCtx_.virtualVFO = &virtualVFO_;
  RotorServerClient::Hooks hooks;
  hooks.connected = [this](const QString&, int port) {
    // The rotor counts as connected once the server answers; its start sequence asks for its limits.
    SiteRec& site = shell_.state.getSiteRec();
    // For the rotor server this field holds the port number from the callback, so that it differs
    // from -1 while connected. It is not an open descriptor, and closeRotorPorts leaves it
    // unclosed because it closes descriptors for serial drivers alone.
    rotor1Fd_ = port;
    rotorErrors_ = 0;
    site.rotor_enabled = true;
    shell_.app.defaults().setValue("rotor_enabled", true);
    if (views.rotorSwitch) views.rotorSwitch(rotorSwitchOn_, rotorDriverNameNow() + (rotorSwitchOn_ ? " Enabled" : " Disabled"));
    auto alive = alive_;
    // The start sequence talks to the server and so belongs on the rotor queue. Until it has
    // succeeded, rotorDriverStarted_ is false and updateRotors sends no moves.
    rotorQueue().post([this, alive, port] {
      if (*alive) rotorDriverStarted_ = startRotorDriverNow(kRotorDriverServer, port, shell_.state.rotorDebug());
    });
  };
  hooks.disconnected = [this](const std::optional<QString>& error) { rotorServerDisconnected(error); };
  hooks.rotorError = [this](const QString& where) { rotorError(where); };
  hooks.azimuthRead = [this](double az) { shell_.state.getSiteRec().rotor_az_read = az; };
  hooks.elevationRead = [this](double el) {
    shell_.state.getSiteRec().rotor_el_read = el;
    // The elevation reply stands for the whole position reply: it clears the error count and
    // flashes the lamp, so that one read-back does not flash twice.
    rotorErrors_ = 0;
    flashRotorBulb(StationLight::blue);
  };
  rotorServer_ = std::make_unique<RotorServerClient>(mainQueue(), rotorQueue(), std::move(hooks));
  rotorCtx_.rotorServer = rotorServer_.get();
}

// Handles the end of a server connection however it came about. A close by the operator or at quit
// stays quiet; a lost or refused connection also beeps and explains itself. In each case the rotor
// state is reset first, so that no later tick tries to move it.
void StationController::rotorServerDisconnected(const std::optional<QString>& error) {
  ShellContext& s = shell_.state;
  rotorDriverStarted_ = false;
  rotor1Fd_ = -1;
  rotor2Fd_ = -1;
  s.getSiteRec().rotor_enabled = false;
  const bool quitting = s.programQuitting();
  // Must be read before the flag is cleared on the next line. openCloseRotor and stopNow clear the
  // flag before they close the connection, and that is how their closing is told apart from a
  // server that went away.
  const bool operatorClosed = !rotorSwitchOn_;
  rotorSwitchOn_ = false;
  // At quit the stored switch keeps its value, so that the next start can open the rotor as it was
  // left.
  if (!quitting) shell_.app.defaults().setValue("rotor_enabled", false);
  if (views.rotorSwitch) views.rotorSwitch(false, rotorDriverNameNow() + " Disabled");
  if (operatorClosed || quitting) return;
  // The server went away or never answered: the operator hears and reads why.
  if (views.beep) views.beep();
  const QString reason = error.value_or(QString());
  if (reason.contains(QLatin1String("refused"))) {
    ui::openAlert("Hamlib NET rotctl Failure.", "No Hamlib NET rotctl Server available", {"OK"}, nullptr);
  } else {
    shell_.hooks.call("notify", shell_.hooks.notify, QString("Rotctld disconnected"), reason);
  }
}

// Called on the rotor queue, once the server has answered or once the pause after opening a serial
// port is over. The settings are copied into the context here, so a driver started later picks up
// what has changed since. Both callers keep the result in rotorDriverStarted_, which gates moves
// and read-back.
bool StationController::startRotorDriverNow(int driver, int fd, bool debug) {
  // The start line reports the settings the rotor runs with.
  const SiteRec& site = shell_.state.getSiteRec();
  rotorCtx_.readBackInterval = site.rotor_readback_interval;
  rotorCtx_.filter = site.rotor_filter;
  rotorCtx_.passAdvance = site.rotorPassAdvance;
  rotorCtx_.driverName = rotorDriverNameNow();
  return startRotorDriver(rotorCtx_, driver, fd, radioDriver_, debug);
}

// Returns a copy made under the mutex, so callers on other queues can build their text without
// holding it while the preferences replace the name.
QString StationController::rotorDriverNameNow() const {
  std::lock_guard<std::mutex> lock(namesMutex_);
  return rotorDriverName_;
}

// The flag is cleared first. Queued tasks hold their own reference to it, so it outlives the
// controller, and a task that runs later reads false and returns without touching a member. The
// timer, the server client and the bus observers are then shut down in turn, since each of them
// can call back into this object.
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

// Runs a piece of view work on the main queue. The flag is tested just before the call, so the
// functions passed in may capture this without a test of their own. Work that they post further
// needs its own copy of the flag.
void StationController::show(const std::function<void()>& fn) {
  auto alive = alive_;
  mainQueue().post([alive, fn] {
    if (*alive) fn();
  });
}

// ---- Radio choices -------------------------------------------------------------------------------

void StationController::setRadioDriver(int driver) {
  // The choice is kept here for the tuning code and repeated in the shell's state for its other
  // readers. Set it through this method so that the two agree.
  radioDriver_ = driver;
  shell_.state.setRadioDriver(driver);
}
int StationController::radioDriver() const { return radioDriver_; }
QString StationController::radioDriverString() const { return radioModelTitle(radioDriver_); }

QString StationController::radioPortName() const {
  std::lock_guard<std::mutex> lock(namesMutex_);
  return radioPort_;
}

// Stores the settings without touching a port that is already open; they take effect the next time
// openCloseRadio opens one. The four values change together under the mutex, so an opening never
// combines a new port with an old speed.
void StationController::setRadioPort(const QString& portPath, int baud, bool dtr, bool rts) {
  std::lock_guard<std::mutex> lock(namesMutex_);
  radioPort_ = portPath;
  radioBaud_ = baud;
  dtr_ = dtr;
  rts_ = rts;
}

// ---- Tuning cycle --------------------------------------------------------------------------------

bool StationController::radioGatesOpen() const {
  // Asked twice for a serial tuning: before the task is queued and again when it runs. Between the
  // two the port may have closed, a quit may have begun, or a channel change may have started
  // draining old commands.
  ShellContext& s = shell_.state;
  return s.getSiteRec().vfo_enabled && radioFd_ != -1 && !s.programQuitting() && !s.programReloading() &&
         !drainRadio_;
}

// One step of the tuning cycle: compute the frequencies, then send them through the output that
// fits the chosen radio. The frequencies are computed before the radio is checked, so the VFO
// record stays current while no radio is connected. Nothing is computed while the time slider is
// moving or when the satellite has no channels.
void StationController::updateVFO(SatelliteObject& sat, bool changed) {
  ShellContext& s = shell_.state;
  if (s.programQuitting() || s.programReloading() || s.timeSliding()) return;
  const ChannelListPtr modes = sat.modes();
  if (!modes || modes->empty()) return;
  SiteRec& site = s.getSiteRec();
  VFORecord& vfo = s.mVFO();
  calculateFrequencies(sat, site, vfo, nullptr);
  // Stands ahead of the radio checks because these two rotor drivers use the virtual VFO, which
  // has to follow the satellite even with the radio closed.
  if (site.rotor_enabled && (rotorDriver_ == 12 || rotorDriver_ == 13)) updatePrimetecVirtualVFO(sat);
  if (!radioGatesOpen()) return;

  const int driver = radioDriver_;
  // Parking needs both a satellite that is not up and the setting switched on. Without a hook
  // installed the answer is false and normal tuning continues.
  const bool betweenPasses = !sat.aos && shell_.hooks.callOr(false, "betweenPassesEnabled",
                                                             shell_.hooks.betweenPassesEnabled);
  if (betweenPasses) {
    const ChannelPtr bp = betweenPassesChannel ? betweenPassesChannel() : nullptr;
    // With parking on but no channel defined for it, the radio is left where it is; falling
    // through would tune it to a satellite that is not up.
    if (!bp) return;
    const int kind = bp->cModeInt();
    if (driver == kRadioDriverSdr) {
      bwsdrVFO(bp->uplink, bp->downlink, kind, bp->tone, bp->cTone, true);
      flashRadioBulb(StationLight::green);
    } else if (driver == kRadioDriverUdp) {
      broadcastVFO(bp->uplink, bp->downlink, kind, bp->tone, bp->cTone);
      flashRadioBulb(StationLight::green);
    } else {
      // The fixed frequency pair replaces the VFO record, which at this moment holds the
      // satellite's Doppler-corrected values. The satellite name is left empty because the parking
      // channel does not belong to one.
      tuneSerial(QString(), kind, bp->cMode.get(), bp->tone, bp->cTone, true,
                 std::make_pair(static_cast<double>(bp->uplink), static_cast<double>(bp->downlink)));
    }
    return;
  }

  const ChannelPtr ch = sat.selectedChannel();
  if (!ch) return;
  const bool beacon = site.listenForBeacon;
  // Listening to the beacon replaces the channel's mode with kind -1 and the text "Beacon", while
  // the channel's tones are still passed on.
  const int kind = beacon ? -1 : static_cast<int>(ch->cModeInt());
  const QString modeStr = beacon ? QStringLiteral("Beacon") : ch->cMode.get();
  if (driver == kRadioDriverSdr) {
    bwsdrVFO(vfo.up, vfo.down, kind, ch->tone, ch->cTone, changed);
    flashRadioBulb(StationLight::green);
  } else if (driver == kRadioDriverUdp) {
    broadcastVFO(vfo.up, vfo.down, kind, ch->tone, ch->cTone);
    flashRadioBulb(StationLight::green);
  } else {
    // No fixed pair is given, so the queued task reads the VFO record when it runs and not the
    // values of this moment.
    tuneSerial(sat.name(), kind, modeStr, ch->tone, ch->cTone, changed, std::nullopt);
  }
}

// Queues one serial tuning. Mode and tones are copied when the task is queued, while port, driver
// and site settings are read when it runs. That way a task that waited behind slow serial traffic
// works with the port then open. Success clears the radio's error count and failure adds to it
// through radioError.
void StationController::tuneSerial(const QString& satName, int modeInt, const QString& modeStr, double tone,
                                   double ctone, bool changed, std::optional<std::pair<double, double>> fixed) {
  auto alive = alive_;
  radioQueue().post([this, alive, satName, modeInt, modeStr, tone, ctone, changed, fixed] {
    if (!*alive || !radioGatesOpen()) return;
    SiteRec& site = shell_.state.getSiteRec();
    VFORecord& vfo = shell_.state.mVFO();
    const int driver = radioDriver_;
    const bool debug = shell_.state.radioDebug();
    RadioTuning t;
    t.satName = satName;
    t.radioDriver = driver;
    t.civ = site.icomAddress;
    // The newest values: a late task sends what the tick computed last.
    t.up = fixed ? fixed->first : static_cast<double>(vfo.up);
    t.down = fixed ? fixed->second : static_cast<double>(vfo.down);
    t.modeInt = modeInt;
    t.modeStr = modeStr;
    // Tones travel in two forms: as the index that the chosen radio model uses and, further down,
    // as the original frequency. The driver commands can then take whichever their radio needs.
    t.tone = ToneToIndex(driver, radioModelTitle(driver), debug, tone);
    t.ctone = ToneToIndex(driver, radioModelTitle(driver), debug, ctone);
    t.toneD = tone;
    t.ctoneD = ctone;
    t.changed = changed;
    t.uplinkFilter = site.uplinkFilter;
    t.debug = debug;
    t.checkTX = site.checkTX;
    t.icomEcho = site.icomEcho;
    SerialRadioLink link(radioFd_, debug);
    const bool ok = setRadioVFO(link, radioDriverState(), t);
    // Copied at once, because the calls that follow may overwrite errno before the failure is
    // logged.
    const int err = errno;
    if (ok) {
      shell_.state.setRadioErrors(0);
      flashRadioBulb(StationLight::green);
    } else {
      radioError(QString(), err);
    }
  });
}

// Hands the current frequencies to the virtual VFO that the rotor context points to. Between
// passes the parking channel is written on each call; during a pass a write needs a change of
// frequency.
void StationController::updatePrimetecVirtualVFO(SatelliteObject& sat) {
  SiteRec& site = shell_.state.getSiteRec();
  VFORecord& vfo = shell_.state.mVFO();
  const bool betweenPasses =
      !sat.aos && shell_.hooks.callOr(false, "betweenPassesEnabled", shell_.hooks.betweenPassesEnabled);
  if (betweenPasses) {
    if (const ChannelPtr bp = betweenPassesChannel ? betweenPassesChannel() : nullptr)
      SetVirtualVFO(virtualVFO_, bp->cModeInt(), radioDriver_, site.icomAddress, radioBaud_, bp->uplink, bp->downlink);
    return;
  }
  const ChannelPtr ch = sat.selectedChannel();
  if (!ch) return;
  const int kind = site.listenForBeacon ? -1 : static_cast<int>(ch->cModeInt());
  // The threshold is 1e-6 MHz, which is 1 Hz. The last values are updated only when something is
  // written, so slow drift adds up: three steps of 0.4 Hz make 1.2 Hz, and the third one triggers
  // a write.
  if (std::fabs(vfo.up - vfo.last_up) > 1e-6 || std::fabs(vfo.down - vfo.last_down) > 1e-6) {
    SetVirtualVFO(virtualVFO_, kind, radioDriver_, site.icomAddress, radioBaud_, vfo.up, vfo.down);
    vfo.last_up = static_cast<double>(vfo.up);
    vfo.last_down = static_cast<double>(vfo.down);
  }
}

// Schedules one read of the radio's dial or signal strength, timed to fall between two tunings.
// The satellite and its channel are held by shared pointers, so they stay valid until the delayed
// task has run.
void StationController::radioPollingWork(const SatellitePtr& sat, bool visible, int radioDriver, bool debug) {
  if (!sat || !radioGatesOpen()) return;
  // The lower limit prevents a division by zero and keeps the delay below about 67 seconds. At 2
  // updates per second the read comes 0.333 seconds after this call, two thirds of the way to the
  // next tuning.
  const double rate = std::max(shell_.state.radioUpdatesPerSecond(), 0.01);
  const ChannelPtr ch = sat->selectedChannel();
  auto alive = alive_;
  radioQueue().postAfter((1.0 / rate) * 0.6666, [this, alive, sat, ch, visible, radioDriver, debug] {
    if (!*alive) return;
    const SiteRec& site = shell_.state.getSiteRec();
    const int kind = ch ? static_cast<int>(ch->cModeInt()) : -1;
    if (visible && site.dial_tracking_enabled && dialReadAllowedForKind(kind) && radioCanReadTuningDial(radioDriver)) {
      if (checkTuningDialChanged(sat.get(), radioDriverState().lastDownLinkSentMHz, radioDriver, visible, debug)) {
        // The operator has turned the dial, so the frequencies are computed anew on the main queue
        // and the panel follows. This round then ends without a squelch read, which leaves the
        // serial line free for the new tuning.
        show([this, sat] {
          updateVFO(*sat, false);
          shell_.hooks.call("updateVFOPanel:", shell_.hooks.updateVFOPanel, *sat);
        });
        return;
      }
    }
    if (site.s_meter_enabled && radioCanReadSMeter(radioDriver)) checkSquelch(radioDriver, debug);
  });
}

// Reads the radio's downlink frequency and compares it with the one last sent. True tells the
// caller that a dial change was taken over and that it must retune; a failed read, a hidden
// satellite or no accepted change gives false. It talks to the serial port and therefore runs on
// the radio queue.
bool StationController::checkTuningDialChanged(SatelliteObject* sat, double shouldBeMHz, int radioDriver,
                                               bool visible, bool debug) {
  ShellContext& s = shell_.state;
  if (!sat || s.programQuitting() || s.timeSliding() || s.programReloading() || drainRadio_) return false;
  const int fd = radioFd_;
  if (!descriptorLinked(fd)) {
    radioError("checkTuningDialChanged:bad fd", errno);
    return false;
  }
  SiteRec& site = s.getSiteRec();
  const ChannelPtr ch = sat->selectedChannel();
  if (!ch || !site.vfo_enabled || !site.dial_tracking_enabled) return false;
  if (debug) logLine(QString("checkTuningDialChanged:sat:[%1]").arg(sat->name()));
  SerialRadioLink link(fd, debug);
  const auto hz = radioReadDownlink(radioDriver, link, site.icomAddress, site.icomEcho, radioDriverState());
  if (!hz) {
    radioError("checkTuningDialChanged:bad read", errno);
    return false;
  }
  shell_.state.setRadioErrors(0);
  // Tested after the read and the reset of the error count: an answer proves that the radio is
  // alive even when its dial is of no interest because the satellite is not up.
  if (!visible) return false;
  double diff = 0;
  if (!takeOverDialChange(radioDriver, *hz, shouldBeMHz, *ch, site.listenForBeacon, site.vfo_locked,
                          s.mVFO().inverting, &diff))
    return false;
  flashRadioBulb(StationLight::green);
  if (debug)
    logLine(QString::asprintf("checkTuningDialChanged:sat:[%s] downMHz:[%0.6f] expected:[%0.6f] diff Hz:[%0.6f]",
                              qPrintable(sat->name()), *hz / 1e6, shouldBeMHz, diff * 1e6));
  return true;
}

// Reads squelch and signal strength in one exchange on the radio queue. The settings are tested
// again here, since the poll was scheduled earlier and the operator may have switched something
// off in the meantime.
void StationController::checkSquelch(int radioDriver, bool debug) {
  ShellContext& s = shell_.state;
  SiteRec& site = s.getSiteRec();
  if (s.programQuitting() || s.timeSliding() || s.programReloading() || drainRadio_) return;
  if (!site.vfo_enabled || !site.s_meter_enabled) return;
  if (debug) logLine("checkSquelch");
  const int fd = radioFd_;
  if (!descriptorLinked(fd)) {
    radioError("checkSquelch:bad fd", errno);
    return;
  }
  VFORecord& vfo = s.mVFO();
  const double start = nowMono();
  SerialRadioLink link(fd, debug);
  const auto squelched = radioSquelchRead(radioDriver, link, vfo, site.icomAddress, site.icomEcho, radioDriverState());
  const int err = errno;
  if (squelched) {
    vfo.squelched = *squelched;
    // The meter moves while the squelch is open; with it closed, the last reading stays on
    // display.
    if (!*squelched) displaySMeterOnMainQueue(radioScaledSMeter(radioDriver, vfo.signalStrength), debug);
    // A radio that answers this slowly holds up tuning, so the delay is reported as an error and
    // the count is not cleared. Repeated slow answers can thus end in the port being closed.
    if (nowMono() - start > kSquelchTimeOut) {
      radioError("checkSquelch:time out", err);
      return;
    }
  }
  s.setRadioErrors(0);
  flashRadioBulb(StationLight::green);
}

// Lets at most one meter update wait on the main queue. The exchange returns the previous value of
// the flag, so a reading that finds one already waiting is dropped, and the flag is cleared once
// the view has been updated. Fast polling therefore cannot fill the queue of a busy window.
void StationController::displaySMeterOnMainQueue(int value, bool debug) {
  if (sMeterPending_.exchange(true)) {
    if (debug) logLine("displaySMeterOnMainQueue:dumped");
    return;
  }
  auto alive = alive_;
  mainQueue().post([this, alive, value, debug] {
    if (!*alive) return;
    if (debug) logf("displaySMeterOnMainQueue:val: %02d/20", value);
    if (views.sMeter) views.sMeter(value);
    sMeterPending_ = false;
  });
}

// Records one failure and lets radioErrorStep decide between carrying on and closing the port.
// Callers pass errno as they saved it. A successful exchange elsewhere sets the count back to 0,
// so failures have to follow one another to reach the closing step.
void StationController::radioError(const QString& message, int err) {
  const int count = shell_.state.radioErrors();
  const RadioErrorStep step = radioErrorStep(count, shell_.state.radioDebug());
  shell_.state.setRadioErrors(step.count);
  QString port;
  {
    std::lock_guard<std::mutex> lock(namesMutex_);
    port = radioPort_;
  }
  if (!step.closePort) {
    if (step.log)
      logLine(QString::asprintf("Radio Error %02d: %s fd:[%04d] port:[%s] [%d %s]", step.count, qPrintable(message),
                                radioFd_.load(), qPrintable(port), err, std::strerror(err)));
    flashRadioBulb(StationLight::yellow);
    return;
  }
  logLine(QString::asprintf("Radio Error %02d: %s fd:[%04d] port:[%s] Closing Radio Port.", step.count,
                            qPrintable(message), radioFd_.load(), qPrintable(port)));
  show([this] {
    if (views.beep) views.beep();
    if (views.radioSwitch) views.radioSwitch(false, radioDriverString() + " Not Connected");
    auto alive = alive_;
    // The port is closed on the radio queue, so that no tuning is using the descriptor at that
    // moment. vfo_enabled goes false first, which makes tunings still waiting in the queue stop at
    // radioGatesOpen.
    radioQueue().post([this, alive] {
      if (!*alive) return;
      shell_.state.getSiteRec().vfo_enabled = false;
      stopRadioDriver(radioDriver_, shell_.state.radioDebug());
    });
  });
}

// Shows a colour and then grey again, held for half the time since the last flash but for no more
// than half a second. After 0.2 seconds the light stays on for 0.1, after 3 seconds for 0.5. The
// lamp thus keeps blinking visibly at high update rates, and requests less than 10 ms after the
// last flash are ignored.
void StationController::flashRadioBulb(StationLight light) {
  const double now = nowMono();
  const double elapsed = now - lastRadioFlash_;
  if (elapsed < 0.01) return;
  const double hold = std::min(elapsed * 0.5, 0.5);
  auto alive = alive_;
  mainQueue().post([this, alive, light, hold, now] {
    if (!*alive) return;
    if (views.radioLight) views.radioLight(light);
    mainQueue().postAfter(hold, [this, alive, now] {
      if (!*alive) return;
      if (views.radioLight) views.radioLight(StationLight::grey);
      lastRadioFlash_ = now;
    });
  });
}

// Measures the tuning rate from the time between two successive calls and shows it at most once a
// second. Calls 0.25 seconds apart give "04.00". The time of the last call is updated even when
// nothing is shown, so the figure describes the latest interval and not an average.
void StationController::radioUpdateStats(bool reset) {
  if (reset) {
    show([this] {
      if (views.updateRate) views.updateRate("00.00");
    });
    return;
  }
  const double now = nowMono();
  const double dt = now - lastRadioUpdate_.exchange(now);
  if (now - lastRadioStat_ > 1.0 && dt > 0) {
    lastRadioStat_ = now;
    const QString text = QString::asprintf("%05.2f", 1.0 / dt);
    show([this, text] {
      if (views.updateRate) views.updateRate(text);
    });
  }
}

// ---- Connection ----------------------------------------------------------------------------------

void StationController::openCloseRadio(bool on) {
  // Opens or closes the radio by one of three routes: the SDR program over the bus, UDP
  // broadcasts, or a serial port. Each sets vfo_enabled to what was achieved, and the end of the
  // method stores and shows that result in place of the requested state. A failed opening
  // therefore turns the switch back off.
  SiteRec& site = shell_.state.getSiteRec();
  const int driver = radioDriver_;
  const QString model = radioDriverString();
  const bool debug = shell_.state.radioDebug();
  QString port;
  int baud;
  bool dtr, rts;
  {
    std::lock_guard<std::mutex> lock(namesMutex_);
    port = radioPort_;
    baud = radioBaud_;
    dtr = dtr_;
    rts = rts_;
  }
  QString state;
  if (driver == kRadioDriverSdr) {
    if (on) {
      logLine(QString("openCloseRadio:[%1] open, sender:switch").arg(model));
      // There is no port whose opening could fail, so a running program is taken as the
      // connection.
      if (bus::appIsRunning("Kestrix").running) {
        site.vfo_enabled = true;
        radioFd_ = kSdrMarker;
        shell_.hooks.call("notify", shell_.hooks.notify, QString("Kestrix is connected"), QString());
        logLine("Kestrix is running");
      } else {
        shell_.hooks.call("notify", shell_.hooks.notify, QString("Kestrix is not running"), QString());
        logLine("Kestrix is not running");
        site.vfo_enabled = false;
      }
    } else {
      logLine(QString("openCloseRadio:[%1] closed, sender:switch").arg(model));
      site.vfo_enabled = false;
      radioFd_ = -1;
    }
    state = site.vfo_enabled ? "Connected" : "Not Connected";
  } else if (driver == kRadioDriverUdp) {
    if (on) {
      logLine(QString("openCloseRadio:[%1] open, sender:switch").arg(model));
      site.vfo_enabled = true;
      radioFd_ = kUdpMarker;
      logf("radioUDPCancelNaps:[%d]", 1);
    } else {
      logLine(QString("openCloseRadio:[%1] closed, sender:switch").arg(model));
      site.vfo_enabled = false;
      if (radioFd_ != -1) closeUdpPort();
      radioFd_ = -1;
      logf("radioUDPCancelNaps:[%d]", 0);
    }
    state = site.vfo_enabled ? "Enabled" : "Disabled";
  } else {
    logLine(QString("openCloseRadio:VFO enabled:%1, sender:switch").arg(on ? "YES" : "NO"));
    if (on) {
      logLine(QString("openCloseRadio:open port:[%1]").arg(port));
      // Switching on while already open closes the old port first; otherwise its descriptor would
      // be lost when the new one is stored.
      if (radioFd_ != -1) stopRadioDriver(driver, debug);
      if (port.isEmpty()) {
        if (views.beep) views.beep();
        logLine("openCloseRadio:No Radio serial port found.\n");
        radioFd_ = -1;
        site.vfo_enabled = false;
      } else {
        const int fd = openSerialPort(port, baud, stopBitsIndexForBaud(baud), false, false, debug);
        if (fd < 0) {
          // Saved before the beep and the log calls, which could change errno; the log line and
          // the alert both report this value.
          const int err = errno;
          if (views.beep) views.beep();
          cancelRadioReadChannel();
          logLine(QString::asprintf("openCloseRadio:Radio serial port:[%s] open failed. [%d %s]", qPrintable(port), err,
                                    std::strerror(err)));
          radioFd_ = -1;
          site.vfo_enabled = false;
          ui::runAlert("Unable to Open Radio Port.",
                   QString::asprintf("%s on port %s\n%d - %s", qPrintable(model), qPrintable(port), err,
                                     std::strerror(err)),
                   {"OK"});
        } else {
          radioFd_ = fd;
          startRadioReadChannel(fd);
          setHandShake(fd, dtr, rts);
          logLine(QString("openCloseRadio:[%1] open on port:[%2]").arg(model, port));
          shell_.state.setRadioErrors(0);
          flashRadioBulb(StationLight::green);
          // Has to be set before the two calls that follow: startRadioDriver returns at once while
          // it is false, and updateVFO would stop at radioGatesOpen.
          site.vfo_enabled = true;
          startRadioDriver(driver, debug);
          if (SatellitePtr sat = shell_.state.mainSatObj()) {
            // Tunes the new connection at once and with the changed flag set, so that the radio
            // does not wait for the next tick to receive its frequency and mode.
            updateVFO(*sat, true);
            shell_.hooks.call("updateVFOPanel:", shell_.hooks.updateVFOPanel, *sat);
          }
        }
      }
    } else {
      // Behind any tuning already queued, like the other closings.
      radioQueue().sync([this, driver, debug] { stopRadioDriver(driver, debug); });
      // Reached after the queue has finished the stop, since sync waits for it. The port is
      // therefore closed by the time the setting is stored and the switch is redrawn.
      site.vfo_enabled = false;
    }
    state = site.vfo_enabled ? "Connected" : "Not Connected";
  }
  shell_.app.defaults().setValue("vfo_enabled", static_cast<bool>(site.vfo_enabled));
  if (views.radioSwitch) views.radioSwitch(site.vfo_enabled, QString("%1 %2").arg(model, state));
}

// Sends a serial radio its opening commands after logging the state of the handshake lines. The
// SDR program and the UDP output need no commands and are merely logged. vfo_enabled must already
// be true.
void StationController::startRadioDriver(int radioDriver, bool debug) {
  if (!shell_.state.getSiteRec().vfo_enabled) return;
  const int fd = radioFd_;
  if (radioDriver == kRadioDriverUdp || radioDriver == kRadioDriverSdr) {
    logLine(QString("startRadioDriver:[%1]").arg(radioModelTitle(radioDriver)));
    return;
  }
  int bits = 0;
  handShakeStatus(fd, &bits);
  char status[9];
  // Writes the bits with the highest one first, so 0x05 appears as 00000101.
  for (int i = 0; i < 8; ++i) status[i] = (bits & (0x80 >> i)) ? '1' : '0';
  status[8] = 0;
  logLine(QString::asprintf("startRadioDriver:radio:[%s] fd:[%d] handshake:[%s]",
                            qPrintable(radioModelTitle(radioDriver)), fd, status));
  SerialRadioLink link(fd, debug);
  startRadioDriverCommands(radioDriver, link, radioDriverState(), shell_.state.getSiteRec().icomAddress);
}

// Ends the connection in a fixed order: empty the line, send the closing commands, empty it again,
// wait, stop the reader, close. The wait of 0.75 seconds gives the last command time to leave, and
// the reader is cancelled before the close so that it does not work on a closed descriptor. On a
// port that is already closed this does no more than log.
void StationController::stopRadioDriver(int radioDriver, bool debug) {
  const int fd = radioFd_;
  logLine(QString::asprintf("stopRadioDriver:%s fd: %d", qPrintable(radioModelTitle(radioDriver)), fd));
  // A marker is no descriptor: nothing is read, sent or closed for it.
  if (fd >= 0 && !isMarker(fd)) {
    SerialRadioLink link(fd, debug);
    link.drain();
    stopRadioDriverCommands(radioDriver, link, radioDriverState(), shell_.state.getSiteRec().icomAddress);
    link.drain();
    link.pause(0.75);
    cancelRadioReadChannel();
    closeRadioPort(fd, "Radio", radioDriver);
  }
  radioFd_ = -1;
}

// ---- SDR program and UDP radio -------------------------------------------------------------------

void StationController::bwsdrVFO(double up, double down, int mode, double tone, double ctone, bool changed) {
  // NaN and infinity are turned away before wholeHz, because they have no defined result as an
  // integer.
  if (!std::isfinite(up) || !std::isfinite(down)) return;
  const long long upHz = wholeHz(up), downHz = wholeHz(down);
  // The tuning cycle calls this on each tick, between passes as well. A message goes out when one
  // of the two frequencies has moved to another whole hertz, so a parked channel is not posted
  // over and over.
  if (upHz == oldBwsdrUp_ && downHz == oldBwsdrDown_) return;
  oldBwsdrUp_ = upHz;
  oldBwsdrDown_ = downHz;
  QString upMode, downMode;
  upDownModes(mode, &upMode, &downMode);
  const SatellitePtr sat = shell_.state.mainSatObj();
  QVariantMap info{{"up", up},
                   {"uplinkMode", upMode},
                   {"down", down},
                   {"downlinkMode", downMode},
                   {"name", sat ? sat->name() : QString()},
                   {"tone", tone1(tone)},
                   {"ctone", tone1(ctone)},
                   {"changed", changed}};
  if (shell_.state.radioDebug()) {
    QStringList parts;
    for (auto it = info.cbegin(); it != info.cend(); ++it) parts << it.key() + "=" + it.value().toString();
    logLine("bwsdrVFOUp:dictionary:[" + parts.join(", ") + "]");
  }
  bus::post("com.brambleworks.tune_flex_satellite", "string object", info);
}

void StationController::broadcastVFO(double up, double down, int mode, double tone, double ctone) {
  if (!std::isfinite(up) || !std::isfinite(down)) return;
  const long long upHz = wholeHz(up), downHz = wholeHz(down);
  // Keeps its own last pair, separate from that of the SDR program. After a change of radio type,
  // frequencies already sent to the one do not suppress the first report to the other.
  if (upHz == oldUdpUp_ && downHz == oldUdpDown_) return;
  oldUdpUp_ = upHz;
  oldUdpDown_ = downHz;
  QString upMode, downMode;
  upDownModes(mode, &upMode, &downMode);
  const SatellitePtr sat = shell_.state.mainSatObj();
  // The report takes the downlink first, the reverse of this method's own parameter order; keep
  // that in mind when changing either list.
  const QString report = satRadioReport(down, downMode, up, upMode, sat ? sat->name() : QString(), tone1(tone),
                                        tone1(ctone), shell_.app.defaults().value("show_hertz").toBool());
  sendBroadcastPacket(report, shell_.state.radioDebug());
}

// Applies a tuning step made in the SDR program to the channel's stored offsets, then computes the
// frequencies anew. The step goes to the beacon offset while the beacon is being heard, otherwise
// to the receive offset. Steps between passes are ignored, because the parking channel is then in
// use.
void StationController::flexFineTunedActiveVFO(bool /*active*/, double stepMHz) {
  SiteRec& site = shell_.state.getSiteRec();
  if (radioDriver_ != kRadioDriverSdr || !site.dial_tracking_enabled) return;
  const SatellitePtr sat = shell_.state.mainSatObj();
  if (!sat) return;
  const ChannelPtr ch = sat->selectedChannel();
  if (!ch || !std::isfinite(stepMHz)) return;
  // Below 1e-5 MHz, which is 10 Hz, a step is treated as no movement, and one of 1 MHz or more as
  // a jump and not fine tuning.
  if (std::fabs(stepMHz) < 1e-5 || std::fabs(stepMHz) >= 1.0) return;
  if (!sat->aos && shell_.hooks.callOr(false, "betweenPassesEnabled", shell_.hooks.betweenPassesEnabled)) return;
  if (site.listenForBeacon) {
    ch->beOffset = ch->beOffset + stepMHz;
  } else {
    ch->rxOffset = ch->rxOffset + stepMHz;
    // With the VFOs locked, the transmit side follows the dial. An inverting transponder mirrors
    // the band, so a step of +0.001 MHz on receive becomes -0.001 MHz on transmit.
    if (site.vfo_locked) ch->txOffset = ch->txOffset + (shell_.state.mVFO().inverting ? -stepMHz : stepMHz);
  }
  show([this, sat] {
    updateVFO(*sat, false);
    shell_.hooks.call("updateVFOPanel:", shell_.hooks.updateVFOPanel, *sat);
  });
}

void StationController::flexSMeter(double value) {
  if (radioDriver_ != kRadioDriverSdr || !shell_.state.getSiteRec().s_meter_enabled) return;
  if (!std::isfinite(value)) return;
  // The result fits the meter's scale of 0 to 20, with the fraction cut off afterwards: 10 becomes
  // 10.67 and shows as 10, while 19 becomes 20.27 and is limited to 20.
  const double scaled = std::clamp(value * 1.06666, 0.0, 20.0);
  displaySMeterOnMainQueue(static_cast<int>(scaled), shell_.state.radioDebug());
}

// ---- Rotor ---------------------------------------------------------------------------------------

void StationController::setRotorDriver(int driver, const QString& name) {
  // The driver number and its display name are set together. An empty name falls back to the
  // driver's standard title, so log lines and the switch have a text to show.
  rotorDriver_ = driver;
  std::lock_guard<std::mutex> lock(namesMutex_);
  rotorDriverName_ = name.isEmpty() ? rotorDriverTitle(driver) : name;
}

void StationController::setRotorPorts(const QString& port1, const QString& port2, int baud) {
  std::lock_guard<std::mutex> lock(namesMutex_);
  rotor1Port_ = port1;
  rotor2Port_ = port2;
  rotorBaud_ = baud;
}

// Once dead-spot handling is active for a pass, its own flag decides and the operator's manual
// flip is not consulted; otherwise the manual setting applies. Drivers that cannot flip give false
// whatever the settings say.
bool StationController::rotorsFlipped() const {
  if (!rotorCanFlip(rotorDriver_)) return false;
  const SiteRec& site = shell_.state.getSiteRec();
  return site.deadSpotState != 0 ? static_cast<bool>(site.deadSpotCrossed) : static_cast<bool>(site.flip_manual);
}

// Stops and closes the serial rotor and resets the rotor's state. The driver is stopped while its
// port is still open, and each reader is cancelled before its descriptor is closed. The second
// port is closed for driver 16, the one that opens it. With a network driver only the state is
// reset, so its connection must be closed by the caller.
void StationController::closeRotorPorts(int driverForRelease) {
  const bool debug = shell_.state.rotorDebug();
  QString name;
  {
    std::lock_guard<std::mutex> lock(namesMutex_);
    name = rotorDriverName_;
  }
  const int fd1 = rotor1Fd_;
  if (rotorDriverIsSerial(driverForRelease) && fd1 >= 0) {
    stopRotorDriver(rotorCtx_, driverForRelease, fd1, name, debug);
    cancelRotor1ReadChannel();
    closeRotorPort(fd1, "Rotor 1", 0);
    if (driverForRelease == 16 && rotor2Fd_ >= 0) {
      cancelRotor2ReadChannel();
      closeRotorPort(rotor2Fd_, "Rotor 2", 0);
    }
  }
  rotorDriverStarted_ = false;
  rotor1Fd_ = -1;
  rotor2Fd_ = -1;
}

// The closing used at quit, which covers the network connections as well as the serial ports.
// Stored switches are left alone, so the next start finds them as the operator set them.
void StationController::closeRotorsForShutDown(int driver, bool debug) {
  if (driver == kRotorDriverServer) {
    if (debug) logLine("closeRotorsForShutDown:Close Hamlib NET rotctld");
    rotorServer_->closeHamlibNETrigctlRotor();
    rotorDriverStarted_ = false;
    rotor1Fd_ = -1;
    rotor2Fd_ = -1;
    return;
  }
  if (driver == kRotorDriverUdp) {
    if (rotor1Fd_ != -1) closeUdpPort();
    rotor1Fd_ = -1;
    rotor2Fd_ = -1;
    return;
  }
  closeRotorPorts(driver);
}

// Opens or closes the rotor for its three kinds of connection. UDP takes effect at once, the rotor
// server reports its outcome later through callbacks, and serial ports are handled on the rotor
// queue while this method waits. Other driver numbers do nothing beyond recording the switch.
void StationController::openCloseRotor(bool on) {
  SiteRec& site = shell_.state.getSiteRec();
  const int driver = rotorDriver_;
  const bool debug = shell_.state.rotorDebug();
  logf("openCloseRotor: state: [%d] sender: switch", on ? 1 : 0);
  // Set before the connection is touched: when the server's disconnect callback arrives, this flag
  // tells it whether the operator asked for the closing.
  rotorSwitchOn_ = on;
  QString name, port1, port2;
  int baud;
  {
    std::lock_guard<std::mutex> lock(namesMutex_);
    name = rotorDriverName_;
    port1 = rotor1Port_;
    port2 = rotor2Port_;
    baud = rotorBaud_;
  }
  if (driver == kRotorDriverUdp) {
    if (on) {
      rotor1Fd_ = kUdpMarker;
      site.rotor_enabled = true;
      rotorErrors_ = 0;
    } else {
      if (rotor1Fd_ != -1) closeUdpPort();
      rotor1Fd_ = -1;
      rotor2Fd_ = -1;
      site.rotor_enabled = false;
    }
    shell_.app.defaults().setValue("rotor_enabled", on);
    if (views.rotorSwitch) views.rotorSwitch(site.rotor_enabled, name + (on ? " Enabled" : " Disabled"));
    return;
  }
  if (driver == kRotorDriverServer) {
    // The connection's outcome arrives later: the stored switch follows the connected and
    // disconnected callbacks, not this attempt.
    rotorSwitchOn_ = on;
    if (on) {
      rotorServer_->setDebug(debug);
      const QString url = shell_.app.defaults().value("rotctl_url").toString();
      QString error;
      // A true result means that the attempt is under way, not that the rotor is connected. An
      // address that cannot be used fails here and is reported at once.
      if (!rotorServer_->openFromUrl(url, &error)) {
        rotorSwitchOn_ = false;
        site.rotor_enabled = false;
        if (views.rotorSwitch) views.rotorSwitch(false, name + " Disabled");
        ui::runAlert("Open rotctld port error", error, {"OK"});
      }
    } else {
      rotor1Fd_ = -1;
      rotor2Fd_ = -1;
      rotorDriverStarted_ = false;
      site.rotor_enabled = false;
      logLine("openCloseRotor:Close Hamlib NET rotctld");
      rotorServer_->closeHamlibNETrigctlRotor();
      shell_.app.defaults().setValue("rotor_enabled", false);
      if (views.rotorSwitch) views.rotorSwitch(false, name + " Disabled");
    }
    return;
  }
  if (!rotorDriverIsSerial(driver)) return;
  auto alive = alive_;
  // Waiting for the queue lets earlier moves finish before ports are opened or closed. It also
  // makes it valid for this lambda to hold local variables by reference, which the delayed start
  // further down cannot do and therefore copies its values.
  rotorQueue().sync([&] {
    if (on) {
      if (rotor1Fd_ >= 0) closeRotorPorts(driver);
      const int stopBits = stopBitsIndexForBaud(baud);
      // Records a failed opening: errno is saved first, then the rotor is marked as off. The beep
      // and the alert are posted to the main queue because this code runs on the rotor queue, and
      // the alert is left out when there is no port to name.
      auto fail = [&](const QString& line, const QString& alert, const QString& port) {
        const int err = errno;
        if (views.beep) show([this] { views.beep(); });
        logLine(line);
        site.rotor_enabled = false;
        if (!alert.isEmpty())
          show([=] {
            ui::runAlert(alert, QString::asprintf("%s on port %s\n%d - %s", qPrintable(name), qPrintable(port), err,
                                              std::strerror(err)),
                     {"OK"});
          });
      };
      if (port1.isEmpty()) {
        fail("openCloseRotor:No Rotor serial port 1 found.\n", {}, {});
        rotor1Fd_ = -1;
        rotor2Fd_ = -1;
        return;
      }
      const int fd1 = openSerialPort(port1, baud, stopBits, true, true, debug);
      if (fd1 < 0) {
        fail(QString("openCloseRotor:port 1 %1 open failed.\n").arg(port1), "Unable to Open Rotor Port 1.", port1);
        return;
      }
      logLine(QString("openCloseRotor:1 %1 open on fd %2 starting read channel").arg(port1).arg(fd1));
      rotor1Fd_ = fd1;
      startRotor1ReadChannel(fd1);
      if (driver == 16) {
        const int fd2 = port2.isEmpty() ? -1 : openSerialPort(port2, baud, stopBits, true, true, debug);
        if (fd2 < 0) {
          fail(port2.isEmpty() ? QString("openCloseRotor:No Rotor serial port 2 found")
                               : QString("openCloseRotor:port 2 %1 open failed").arg(port2),
               port2.isEmpty() ? QString() : QString("Unable to Open Rotor Port 2."), port2);
          // The two-port driver needs both ports, so a failure on the second gives the first one
          // back. Otherwise half a rotor would appear open and its port would stay occupied.
          cancelRotor1ReadChannel();
          closeRotorPort(fd1, "Rotor 1", 0);
          rotor1Fd_ = -1;
          rotor2Fd_ = -1;
          return;
        }
        logLine(QString("openCloseRotor:2 %1 open on fd %2 starting read channel").arg(port2).arg(fd2));
        rotor2Fd_ = fd2;
        startRotor2ReadChannel(fd2);
      }
      rotorErrors_ = 0;
      site.rotor_enabled = true;
      // The driver starts after a pause that depends on its type, and until then no moves go out.
      // The port may be closed during the pause, hence the second look at the descriptor before
      // starting.
      rotorQueue().postAfter(pauseAfterRotorPortOpen(driver), [this, alive, driver, debug] {
        if (!*alive || rotor1Fd_ < 0) return;
        rotorDriverStarted_ = startRotorDriverNow(driver, rotor1Fd_, debug);
      });
    } else {
      closeRotorPorts(driver);
      site.rotor_enabled = false;
    }
  });
  // Taken from the outcome and not from the request: a port that failed to open leaves the flag,
  // the stored setting and the switch in the off position.
  rotorSwitchOn_ = static_cast<bool>(site.rotor_enabled);
  shell_.app.defaults().setValue("rotor_enabled", static_cast<bool>(site.rotor_enabled));
  if (views.rotorSwitch)
    views.rotorSwitch(site.rotor_enabled, name + (site.rotor_enabled ? " Connected" : " Not Connected"));
}

// Sends the position as a broadcast. The filter's memory for broadcasts, udpRotor_, is touched on
// the main queue alone, which is why the report is posted there and not to the rotor queue.
void StationController::rotorReport(double az, double el, bool ignoreFilter, const QString& satName) {
  const double filter = shell_.state.getSiteRec().rotor_filter;
  auto alive = alive_;
  mainQueue().post([this, alive, az, el, filter, ignoreFilter, satName] {
    if (!*alive) return;
    if (udpAzElRotorFiltered(udpRotor_, az, el, filter, ignoreFilter, satName, shell_.state.rotorDebug()))
      flashRotorBulb(StationLight::green);
  });
}

// Queues one move for a serial or server rotor. Angles and filter are copied now; the driver and
// descriptors are read when the task runs, so that they match the port then open. A move
// suppressed by the filter counts as success and clears the error count.
void StationController::moveOnRotorQueue(double az, double el, bool ignoreFilter, const QString& failureText) {
  const double filter = shell_.state.getSiteRec().rotor_filter;
  auto alive = alive_;
  rotorQueue().post([this, alive, az, el, filter, ignoreFilter, failureText] {
    if (!*alive) return;
    lastRotorCommand_ = nowWall();
    const bool ok = SendAzElFiltered(rotorDriver_, rotor1Fd_, rotor2Fd_, az, el, filter, ignoreFilter);
    const int err = errno;
    if (ok)
      rotorErrors_ = 0;
    else
      rotorError(failureText, err);
  });
}

// Turns the satellite's position into a rotor command in a fixed order: look ahead, check for
// manual control, record the target, check that the satellite is up, flip, add the site offsets,
// limit, send. The target is recorded before the visibility and connection checks, so the panel
// can show it without a move taking place.
void StationController::updateRotors(SatelliteObject& sat, bool /*debug*/) {
  ShellContext& s = shell_.state;
  if (s.programQuitting() || s.programReloading() || s.timeSliding()) return;
  SiteRec& site = s.getSiteRec();
  double az = sat.azimuthDegs, el = sat.elevationDegs;
  if (site.rotorPassAdvance != 0.0) {
    // The lock is needed for the propagation alone. If it cannot be had in time, this tick is
    // skipped and the next one tries again.
    TimedLockGuard guard(&sat.satObjectLock, "updateRotors", sat.name());
    if (!guard) return;
    const auto geometry = site.geometry();
    if (!geometry) return;
    // The advance is in seconds and comes on top of the time slider's offset. With an advance of
    // 10 the rotor aims at where the satellite will be in 10 seconds; a negative advance makes it
    // lag.
    const double t = unixTimeToEpochTime(nowWall() + site.rotorPassAdvance + s.virtualTimeOffsetSeconds());
    // The look-ahead position is the rotor's alone: the live values stay as the tick set them.
    const orbit::RealTimePosition p = orbit::satelliteRealTimePosition(sat, *geometry, t);
    az = p.azimuthDegs;
    el = p.elevationDegs;
  }
  if (site.rotor_manual) return;
  if (!std::isfinite(az) || !std::isfinite(el)) return;
  site.rotor_az = az;
  site.rotor_el = el;
  if (!sat.aos && !(el > site.overHorizonDegrees)) return;
  double raz = az, rel = el;
  if (rotorsFlipped()) {
    const AzEl f = flippedAzEl(az, el);
    raz = f.azimuth;
    rel = f.elevation;
  }
  // Offsets describe the rotor's mounting and are added after the flip. Azimuth 200 and elevation
  // 30 flip to 20 and 150, and offsets of 5 and 2 then give 25 and 152. Added before the flip,
  // they would give an elevation of 148.
  raz += site.siteAzOffset;
  rel += site.siteElOffset;
  site.rotor_az = raz;
  site.rotor_el = rel;
  if (!site.rotor_enabled) return;
  // The limited elevation is what gets sent; the recorded target keeps the value before limiting.
  const double sendEl = std::clamp(rel, 0.0, 180.0);
  if (rotorDriver_ == kRotorDriverUdp) {
    const SatellitePtr main = s.mainSatObj();
    rotorReport(raz, sendEl, false, main ? main->name() : sat.name());
  } else if (rotorDriverStarted_) {
    moveOnRotorQueue(raz, sendEl, false, "updateRotors:SendAzElFiltered");
  }
}

// Filters a requested position and passes it to the driver, on the rotor queue. True means that
// there is nothing to complain about, including the case where the filter held the move back.
// False means no connection, a number that is not finite, a busy lock or a failed driver call, and
// the caller counts it as an error.
bool StationController::SendAzElFiltered(int driver, int fd, int fdElev, double requestedAzimuth,
                                         double requestedElevation, double filter, bool ignoreFilter) {
  if (driver == kRotorDriverServer) {
    if (!rotorCtx_.rotorServer || !rotorCtx_.rotorServer->isConnected()) return false;
  } else if (fd < 0 || !serialDescriptorIsOpen(fd)) {
    return false;
  }
  if (!std::isfinite(requestedAzimuth) || !std::isfinite(requestedElevation)) return false;
  const RotorCommand c = rotorCommandFiltered(requestedAzimuth, requestedElevation, lastRequestedAzimuth_,
                                              lastRequestedElevation_, filter, ignoreFilter);
  if (!c.send) return true;
  const bool debug = shell_.state.rotorDebug();
  if (debug)
    logf("SendAzElFiltered:filter:%0.1f, Advance:%0.1f, Azimuth:%0.2f/%0.2f, Elevation:%0.2f/%0.2f",
         static_cast<double>(shell_.state.getSiteRec().rotor_filter),
         static_cast<double>(shell_.state.getSiteRec().rotorPassAdvance), requestedAzimuth, c.azimuth,
         requestedElevation, c.elevation);
  // The request is remembered, not the position sent, because the latter includes the lead. With a
  // filter of 2, a request of 103 after 100 is sent as 104.5. The next request of 106 differs by 3
  // from 103 and goes out; compared with 104.5 it would differ by 1.5 and be held back.
  lastRequestedAzimuth_ = requestedAzimuth;
  lastRequestedElevation_ = requestedElevation;
  Lock* lock = shell_.app.rotorLock();
  // Shared with doReadBackNow, so that a move and a position query do not mix on the same line.
  // The wait is limited to 5 seconds so that a stuck driver ends up as an error and not as a
  // blocked queue.
  if (!acquireWithin(*lock, std::chrono::milliseconds(5000))) {
    logLine("SendAzElFiltered:_rotorLock failed");
    return false;
  }
  const bool ok = moveRotorDriver(rotorCtx_, driver, fd, fdElev, c.azimuth, c.elevation, c.speed, debug);
  lock->unlock();
  if (ok) flashRotorBulb(StationLight::green);
  return ok;
}

void StationController::prepRotorTask() {
  // Points the rotor at the satellite's present azimuth while it is still below the horizon,
  // without waiting for the filter. An elevation of -3 is limited to 0; flipped, it becomes 183
  // and is limited to 180. Nothing happens once the satellite is up, because updateRotors is in
  // charge from then on.
  SiteRec& site = shell_.state.getSiteRec();
  const SatellitePtr sat = shell_.state.mainSatObj();
  if (!sat || !site.rotor_enabled || site.rotor_manual) return;
  if (sat->aos || sat->elevationDegs > site.overHorizonDegrees) return;
  AzEl t{sat->azimuthDegs, sat->elevationDegs};
  if (rotorsFlipped()) t = flippedAzEl(t.azimuth, t.elevation);
  site.rotor_az = t.azimuth + site.siteAzOffset;
  site.rotor_el = t.elevation + site.siteElOffset;
  const double sendEl = std::clamp(static_cast<double>(site.rotor_el), 0.0, 180.0);
  if (rotorDriver_ == kRotorDriverUdp)
    rotorReport(site.rotor_az, sendEl, true, sat->name());
  else if (rotorDriverStarted_)
    moveOnRotorQueue(site.rotor_az, sendEl, true, "prepRotorTask:SendAzElFiltered");
}

void StationController::parkRotorTask(bool evenIfSatIsVisible) {
  ShellContext& s = shell_.state;
  const bool debug = s.rotorDebug();
  if (s.timeSliding()) {
    if (debug) logLine("parkRotorTask:timeSliding");
    return;
  }
  SiteRec& site = s.getSiteRec();
  const SatellitePtr sat = s.mainSatObj();
  // Without a main satellite the elevation counts as -90, which is below any horizon setting, so
  // parking is permitted.
  const double el = sat ? static_cast<double>(sat->elevationDegs) : -90.0;
  if (!site.rotor_enabled || site.rotor_manual || !(el < site.overHorizonDegrees || evenIfSatIsVisible)) {
    if (debug)
      logLine(QString::asprintf("parkRotorTask:not acted on, %s is at %g degrees, evenIfSatIsVisible:[%s]",
                                sat ? qPrintable(sat->name()) : "Sat?", el, evenIfSatIsVisible ? "YES" : "NO"));
    return;
  }
  // The park position is used as stored, without the flip or the site offsets, so it is given in
  // the rotor's own degrees.
  const double parkAz = site.siteParkAz, parkEl = site.siteParkEl;
  if (site.wants_speech || site.wants_sounds) {
    const QString text = QString::asprintf("Parking rotors at %0.1f degrees azimuth and %0.1f degrees elevation",
                                           parkAz, parkEl);
    if (queueAnnouncement)
      queueAnnouncement(site.wants_speech ? text : QString(), site.wants_sounds ? kParkSound : kNoSound);
  }
  site.rotor_az = parkAz;
  site.rotor_el = parkEl;
  if (debug)
    logLine(QString::asprintf("parkRotorTask:%s, current elevation:%g parking at az:%g el:%g",
                              sat ? qPrintable(sat->name()) : "Sat?", el, parkAz, parkEl));
  if (rotorDriver_ == kRotorDriverUdp)
    rotorReport(parkAz, parkEl, true, sat ? sat->name() : QString());
  else if (rotorDriverStarted_)
    moveOnRotorQueue(parkAz, parkEl, true, "parkRotorTask:SendAzElFiltered");
}

// Points the rotor where the moon companion asks, with the site offsets added but no flip. The
// filter is ignored, so each message leads to a command. The compass is updated for network rotors
// too, and also before a driver has finished starting.
void StationController::selenarRotate(double azimuth, double elevation, double range) {
  SiteRec& site = shell_.state.getSiteRec();
  if (!site.rotor_enabled) {
    logLine("selenarRotate:rotor not connected");
    return;
  }
  const double az = azimuth + site.siteAzOffset;
  const double el = elevation + site.siteElOffset;
  if (shell_.state.rotorDebug())
    logf("selenarRotate:azimuth:%0.1f (offset:%0.1f), elevation:%0.1f (offset:%0.1f), range:%0.1f", az,
         static_cast<double>(site.siteAzOffset), el, static_cast<double>(site.siteElOffset), range);
  shell_.state.setLastSelenarCommand(nowWall());
  site.rotor_az = az;
  site.rotor_el = el;
  if (views.compass) show([this, az, el, range] { views.compass(az, el, range, "Moon"); });
  if (rotorDriver_ == kRotorDriverUdp)
    rotorReport(az, el, true, "Moon");
  else if (rotorDriverStarted_)
    moveOnRotorQueue(az, el, true, "selenarRotate:SendAzElFiltered");
}

void StationController::distributedRotateNotification(const QVariantMap& userInfo) {
  // A malformed message never becomes a rotor command.
  if (const auto p = selenarPositionFromMessage(userInfo)) selenarRotate(p->azimuth, p->elevation, p->range);
}

// Read-back needs a connected and started rotor whose driver can report its position. An interval
// of 0 switches it off.
bool StationController::shouldDoReadBack() const {
  const SiteRec& site = shell_.state.getSiteRec();
  const int d = rotorDriver_;
  // The rotor server is reached over the network: the serial speed does not apply to it.
  const bool serialSpeedOk = !rotorDriverIsSerial(d) || rotorBaud_ >= 1200;
  return site.rotor_enabled && rotorCanReadBack(d) && serialSpeedOk && rotorDriverStarted_ &&
         site.rotor_readback_interval != 0.0;
}

// The timer runs at a fixed period and this compares the time since the last query with the
// interval setting. A new interval thus takes effect at once, without restarting the timer.
void StationController::readBackTask() {
  if (shell_.state.programQuitting() || shell_.state.programReloading()) return;
  if (shouldDoReadBack() &&
      nowWall() - lastReadBackCommand_ > shell_.state.getSiteRec().rotor_readback_interval)
    doReadBackNow();
}

bool StationController::startReadBackTimer() {
  stopReadBackTimer();
  auto alive = alive_;
  // The timer has a queue of its own, apart from the one that moves the rotor, so a slow move does
  // not hold up the check. The query itself is then posted to the moving queue.
  readBackTimer_ = scheduler().makeTimer(shell_.app.queue(AppController::Queue::rotor), 100000000ull, 10000000ull,
                                         [this, alive] {
                                           if (*alive) readBackTask();
                                         });
  return readBackTimer_ != nullptr;
}

void StationController::stopReadBackTimer() {
  if (readBackTimer_) readBackTimer_->cancel();
  readBackTimer_.reset();
}

void StationController::doReadBackNow() {
  // Stamped when the query is made and not when the answer comes, so that the timer does not queue
  // another one while this one is still waiting its turn.
  lastReadBackCommand_ = nowWall();
  if (rotorDriver_ == kRotorDriverServer) {
    // The server's answer arrives later through the azimuth and elevation hooks set in the
    // constructor, so there is no result to handle here.
    if (rotorCtx_.rotorServer) rotorCtx_.rotorServer->sendRotctlSocketMessage("get_pos", true);
    return;
  }
  auto alive = alive_;
  rotorQueue().post([this, alive] {
    if (!*alive) return;
    Lock* lock = shell_.app.rotorLock();
    if (!acquireWithin(*lock, std::chrono::milliseconds(5000))) {
      logLine("doReadBackNow _rotorLock failed");
      return;
    }
    lastRotorCommand_ = nowWall();
    double az = 0, el = 0;
    const bool debug = shell_.state.rotorDebug();
    const bool ok = GetAzEl(rotorCtx_, rotorDriver_, rotor1Fd_, rotor2Fd_, &az, &el, debug);
    const int err = errno;
    // Released by hand as soon as the exchange is over, before the results are stored; both
    // outcomes below run without the lock.
    lock->unlock();
    SiteRec& site = shell_.state.getSiteRec();
    if (debug)
      logf("doReadBackNow:valueRead:%s interval:%0.1f, az_read:%0.1f, el_read:%0.1f", ok ? "YES" : "NO",
           static_cast<double>(site.rotor_readback_interval), az, el);
    if (ok) {
      rotorErrors_ = 0;
      site.rotor_az_read = az;
      site.rotor_el_read = el;
      flashRotorBulb(StationLight::blue);
    } else {
      rotorError("doReadBackNow:GetAzEl", err);
    }
  });
}

// Counts failures in a row, since successes set the count to 0. Failures 1 to 15 flash yellow,
// with the first two logged in debug mode alone, and the 16th closes the port. fetch_add returns
// the count before this failure, which is why both numbers are used below.
void StationController::rotorError(const QString& where, int err) {
  const int previous = rotorErrors_.fetch_add(1);
  const int count = previous + 1;
  const bool debug = shell_.state.rotorDebug();
  QString port;
  {
    std::lock_guard<std::mutex> lock(namesMutex_);
    port = rotor1Port_;
  }
  if (previous < 15) {
    if (count >= 3 || debug)
      logLine(QString::asprintf("Rotor Error %02d: %s fd:[%04d] port:[%s] [%d %s]", count, qPrintable(where),
                                rotor1Fd_.load(), qPrintable(port), err, std::strerror(err)));
    flashRotorBulb(StationLight::yellow);
    return;
  }
  logLine(QString::asprintf("Rotor Error %02d: %s fd:[%04d] port:[%s] [%d %s] Closing Rotor Port.", count,
                            qPrintable(where), rotor1Fd_.load(), qPrintable(port), err, std::strerror(err)));
  rotorSwitchOn_ = false;
  show([this] {
    if (views.beep) views.beep();
    if (views.rotorSwitch) views.rotorSwitch(false, rotorDriverNameNow() + " Not Connected");
  });
  auto alive = alive_;
  // Posted even when this already runs on the rotor queue, so that the failing task can finish
  // before its descriptor is closed.
  rotorQueue().post([this, alive] {
    if (!*alive) return;
    shell_.state.getSiteRec().rotor_enabled = false;
    closeRotorPorts(rotorDriver_);
  });
}

// Works with the same timing as flashRadioBulb but keeps its own time of the last flash, so
// activity on the radio does not shorten or swallow the rotor's signals.
void StationController::flashRotorBulb(StationLight light) {
  const double now = nowMono();
  const double elapsed = now - lastRotorFlash_;
  if (elapsed < 0.01) return;
  const double hold = std::min(elapsed * 0.5, 0.5);
  auto alive = alive_;
  mainQueue().post([this, alive, light, hold, now] {
    if (!*alive) return;
    if (views.rotorLight) views.rotorLight(light);
    mainQueue().postAfter(hold, [this, alive, now] {
      if (!*alive) return;
      if (views.rotorLight) views.rotorLight(StationLight::grey);
      lastRotorFlash_ = now;
    });
  });
}

// ---- Preference and panel actions ----------------------------------------------------------------

double StationController::uplinkFilterChanged(double seconds) {
  // Limits the entry to 0 to 60 seconds and returns the value in use, so that the field can show
  // it. An entry of 75 becomes 60 and a NaN becomes 0, both with a beep to show that the entry was
  // changed.
  const double used = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 60.0) : 0.0;
  if (used != seconds && views.beep) views.beep();
  shell_.state.getSiteRec().uplinkFilter = used;
  shell_.app.defaults().setValue("uplink_delay", used);
  return used;
}

double StationController::rotorPassAdvanceChanged(double seconds) {
  // Limits the advance to a minute in either direction, in the same way as the uplink delay.
  // Negative values are permitted and make the rotor trail the satellite.
  const double used = std::isfinite(seconds) ? std::clamp(seconds, -60.0, 60.0) : 0.0;
  if (used != seconds && views.beep) views.beep();
  shell_.state.getSiteRec().rotorPassAdvance = used;
  shell_.app.defaults().setValue("rotorPassAdvance", static_cast<float>(used));
  return used;
}

// Responds to the manual switch and to both sliders. Leaving manual control returns the rotor to
// the satellite at once. Under manual control the slider positions are the rotor's own degrees,
// with neither flip nor offsets applied, and they ignore the filter so that small movements are
// obeyed.
void StationController::az_el_Moved(bool manual, int azimuthSlider, int elevationSlider) {
  SiteRec& site = shell_.state.getSiteRec();
  site.rotor_manual = manual;
  shell_.app.defaults().setValue("rotor_manual", manual);
  const SatellitePtr sat = shell_.state.mainSatObj();
  if (!manual) {
    if (sat) updateRotors(*sat, shell_.state.rotorDebug());
    return;
  }
  site.rotor_az = azimuthSlider;
  const std::optional<double> el = rotorElevationForSlider(elevationSlider);
  if (!el && views.beep) views.beep();
  // A slider position without an elevation counts as 0, and the beep tells the operator that it
  // was not accepted.
  site.rotor_el = el.value_or(0.0);
  if (!site.rotor_enabled) return;
  if (rotorDriver_ == kRotorDriverUdp)
    rotorReport(site.rotor_az, site.rotor_el, true, sat ? sat->name() : QString());
  else if (rotorDriverStarted_)
    moveOnRotorQueue(site.rotor_az, site.rotor_el, true, "az_el_Moved:SendAzElFiltered");
}

void StationController::stopNow() {
  logLine("stopNow:stop rotors immediately");
  SiteRec& site = shell_.state.getSiteRec();
  if (!site.rotor_enabled) return;
  // Cleared first so that the server's disconnect callback takes the closing as the operator's own
  // and raises no alert.
  rotorSwitchOn_ = false;
  QString port, name;
  {
    std::lock_guard<std::mutex> lock(namesMutex_);
    port = rotor1Port_;
    name = rotorDriverName_;
  }
  if (rotorDriver_ == kRotorDriverUdp) {
    sendBroadcastPacket(azElRotorStatusReport("Stop"), shell_.state.rotorDebug());
    logLine(QString("stopNow: closing rotor port:[%1]").arg(port));
    rotor1Fd_ = -1;
    rotor2Fd_ = -1;
    site.rotor_enabled = false;
    if (views.rotorSwitch) views.rotorSwitch(false, name + " Disabled");
    return;
  }
  auto alive = alive_;
  // The stop command must go out before the ports are closed, and both happen in one task so that
  // no move can slip in between. Moves queued earlier still run first, because the queue works in
  // order.
  rotorQueue().post([this, alive, name] {
    if (!*alive) return;
    const int driver = rotorDriver_;
    lastRotorCommand_ = nowWall();
    const bool stopped = StopAzEl(rotorCtx_, driver, rotor1Fd_, rotor2Fd_, shell_.state.rotorDebug());
    const int err = errno;
    if (stopped)
      rotorErrors_ = 0;
    else
      rotorError("stopNow:StopAzEl", err);
    logLine(QString("stopNow: closing rotor:[%1]").arg(name));
    closeRotorPorts(driver);
    // closeRotorPorts does not close a network connection, so the server's is closed separately
    // here.
    if (driver == kRotorDriverServer && rotorCtx_.rotorServer) rotorCtx_.rotorServer->closeHamlibNETrigctlRotor();
    shell_.state.getSiteRec().rotor_enabled = false;
    show([this, name] {
      shell_.state.getSiteRec().rotor_enabled = false;
      if (views.rotorSwitch) views.rotorSwitch(false, name + " Not Connected");
    });
  });
}

// ---- Bus -----------------------------------------------------------------------------------------

bool StationController::observeNotifications() {
  // Subscribes to the companion programs' messages. Each handler tests the shared flag before
  // using this object, and numbers that are missing or not finite are dropped and logged before
  // they reach the tuning or the meter. Returns true when the three subscriptions succeeded.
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

// Connects the shell's hooks to the controller. The lambdas hold plain references to both objects,
// so neither may be destroyed while the hooks can still be called.
void attachStationControl(AppShell& shell, StationController& station) {
  ShellHooks& h = shell.hooks;
  h.updateVFO = [&station](SatelliteObject& sat, bool changed) { station.updateVFO(sat, changed); };
  // Between passes the radio parks on the first channel of the "BetweenPasses" entry.
  station.betweenPassesChannel = [&shell] { return shell.app.orbit().bp_mode_rec(); };
  h.radioPollingWork = [&shell, &station](bool visible, int driver, bool debug) {
    // The hook carries no satellite, so the main one is looked up at each call. It is passed on as
    // a shared pointer because the poll runs later.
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
    // The view is looked up at each call, so hooks can be installed before the panel exists, and a
    // panel set later is picked up.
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
  // errno is read when the hook is called, so callers must not do anything between the failing
  // call and this hook that could change it.
  h.radioError = [&station](const QString& where) { station.radioError(where, errno); };
  h.flashRadioBulbGreen = [&station] { station.flashRadioBulb(StationLight::green); };
  h.stopRadioDriver = [&station](int driver, bool debug) { station.stopRadioDriver(driver, debug); };
  // Bound to the variant for quitting, because closeRotorPorts alone would leave the server
  // connection and the UDP socket open.
  h.closeRotorPorts = [&station](int driver, bool debug) { station.closeRotorsForShutDown(driver, debug); };
  station.observeNotifications();
}

}  // namespace zm
