// The radio connection: the model and port choices, opening and closing the radio path, and the
// models' start and closing commands.

#include "station/control/StationInternals.h"

namespace zm {

using namespace station_detail;

void StationController::setRadioDriver(int driver) {
  radioDriver_ = driver;
  shell_.state.setRadioDriver(driver);
  // A closed switch names the model it would open now. An open one keeps the model it opened; its
  // closing (which a change of model asks for first) names the new one.
  show([this] {
    if (!shell_.state.getSiteRec().vfo_enabled) views_.radioSwitch(false, closedRadioToolTip());
  });
}

// The text for a switch that is off: the model's title, then "Disabled" for the UDP driver or "Not
// Connected" for the others.
QString StationController::closedRadioToolTip() const {
  return QString("%1 %2").arg(radioDriverString(), radioDriver_ == kRadioDriverUdp ? "Disabled" : "Not Connected");
}

int StationController::radioDriver() const { return radioDriver_; }

QString StationController::radioDriverString() const { return radioModelTitle(radioDriver_); }

QString StationController::radioPortName() const {
  std::lock_guard<std::mutex> lock(namesMutex_);
  return radioPort_;
}

// The four settings change under one lock, so openCloseRadio's copy never pairs a new port with an
// old baud rate. A port already open keeps its settings; these apply at the next open.
void StationController::setRadioPort(const QString& portPath, int baud, bool dtr, bool rts) {
  std::lock_guard<std::mutex> lock(namesMutex_);
  radioPort_ = portPath;
  radioBaud_ = baud;
  dtr_ = dtr;
  rts_ = rts;
}

std::pair<bool, bool> StationController::radioHandshake() const {
  std::lock_guard<std::mutex> lock(namesMutex_);
  return {dtr_, rts_};
}

// Copies the choices when the switch is clicked and leaves the work to the radio queue, so a later
// change of model or port cannot alter an opening or closing already queued.
void StationController::openCloseRadio(bool on) {
  RadioChoice c;
  c.driver = radioDriver_;
  c.model = radioDriverString();
  c.debug = shell_.state.radioDebug();
  c.civ = shell_.state.getSiteRec().icomAddress;
  {
    std::lock_guard<std::mutex> lock(namesMutex_);
    c.port = radioPort_;
    c.baud = radioBaud_;
    c.dtr = dtr_;
    c.rts = rts_;
  }
  // A radio that does not answer holds its queue, never the windows.
  auto alive = alive_;
  // The task holds its own copy of alive and tests it before touching the controller, which may be
  // gone by the time the task runs.
  radioQueue().post([this, alive, c, on] {
    if (*alive) openCloseRadioNow(c, on);
  });
}

// Runs on the radio queue. Each branch leaves its outcome in site.vfo_enabled, and radioFd_ holds
// a real descriptor, a marker for the SDR and UDP models, or -1 when closed. The last step shows
// and stores that outcome.
void StationController::openCloseRadioNow(const RadioChoice& c, bool on) {
  SiteRec& site = shell_.state.getSiteRec();
  QString state;
  if (c.driver == kRadioDriverSdr) {
    if (on) {
      logLine(QString("openCloseRadio:[%1] open, sender:switch").arg(c.model));
      if (bus::appIsRunning("Kestrix").running) {
        site.vfo_enabled = true;
        radioFd_ = kSdrMarker;
        show([this] {
          shell_.notifications.showNotificationWithTitle(QString("Kestrix is connected"), QString());
        });
        logLine("Kestrix is running");
      } else {
        show([this] {
          shell_.notifications.showNotificationWithTitle(QString("Kestrix is not running"), QString());
        });
        logLine("Kestrix is not running");
        site.vfo_enabled = false;
      }
    } else {
      logLine(QString("openCloseRadio:[%1] closed, sender:switch").arg(c.model));
      site.vfo_enabled = false;
      radioFd_ = -1;
    }
    state = site.vfo_enabled ? "Connected" : "Not Connected";
  } else if (c.driver == kRadioDriverUdp) {
    if (on) {
      logLine(QString("openCloseRadio:[%1] open, sender:switch").arg(c.model));
      site.vfo_enabled = true;
      radioFd_ = kUdpMarker;
      logf("radioUDPCancelNaps:[%d]", 1);
    } else {
      logLine(QString("openCloseRadio:[%1] closed, sender:switch").arg(c.model));
      site.vfo_enabled = false;
      // A UDP port is given up only while radioFd_ says the path is open, so a second closing does
      // not call closeUdpPort again.
      if (radioFd_ != -1) closeUdpPort();
      radioFd_ = -1;
      logf("radioUDPCancelNaps:[%d]", 0);
    }
    state = site.vfo_enabled ? "Enabled" : "Disabled";
  } else {
    logLine(QString("openCloseRadio:VFO enabled:%1, sender:switch").arg(on ? "YES" : "NO"));
    if (on) {
      // Asked for just before a quit: the shut-down has decided what to close already.
      if (shell_.state.programQuitting()) {
        logLine("openCloseRadio:not opened, the program is quitting");
        // Leaves before the show below, so the stored vfo_enabled setting stays as it was.
        return;
      }
      openSerialRadioNow(c);
    } else {
      // Behind any tuning already queued, like the other closings.
      stopRadioDriver(c.driver, c.debug, c.civ);
      site.vfo_enabled = false;
    }
    state = site.vfo_enabled ? "Connected" : "Not Connected";
  }
  // Copied by value for the main queue, because another opening or closing may change site before
  // the task runs there.
  const bool enabled = site.vfo_enabled;
  const QString connectedTip = QString("%1 %2").arg(c.model, state);
  show([this, enabled, connectedTip] {
    shell_.app.defaults().setValue("vfo_enabled", enabled);
    // A closed switch names the model it would open now: a preference change closes the radio and
    // picks another model before this is shown.
    const QString toolTip = enabled ? connectedTip : closedRadioToolTip();
    views_.radioSwitch(enabled, toolTip);
  });
}

// Opens in a fixed order: close the old port, open the new one, start reading, set DTR and RTS,
// then send the start commands. A failure leaves radioFd_ at -1 and vfo_enabled false, which
// openCloseRadioNow then shows.
void StationController::openSerialRadioNow(const RadioChoice& c) {
  SiteRec& site = shell_.state.getSiteRec();
  logLine(QString("openCloseRadio:open port:[%1]").arg(c.port));
  if (radioFd_ != -1) stopRadioDriver(c.driver, c.debug, c.civ);
  if (c.port.isEmpty()) {
    show([this] {
      views_.beep();
    });
    logLine("openCloseRadio:No Radio serial port found.\n");
    radioFd_ = -1;
    site.vfo_enabled = false;
    return;
  }
  const int fd = openSerialPort(c.port, c.baud, stopBitsIndexForBaud(c.baud), false, false, c.debug);
  if (fd < 0) {
    // Kept at once, because the queueing and logging below may overwrite errno before the text is
    // built.
    const int err = errno;
    show([this] {
      views_.beep();
    });
    cancelRadioReadChannel();
    logLine(QString::asprintf("openCloseRadio:Radio serial port:[%s] open failed. [%d %s]", qPrintable(c.port), err,
                              std::strerror(err)));
    radioFd_ = -1;
    site.vfo_enabled = false;
    const QString text = QString::asprintf("%s on port %s\n%d - %s", qPrintable(c.model), qPrintable(c.port), err,
                                           std::strerror(err));
    show([text] { ui::openAlert("Unable to Open Radio Port.", text, {"OK"}, nullptr); });
    return;
  }
  radioFd_ = fd;
  startRadioReadChannel(fd);
  setHandShake(fd, c.dtr, c.rts);
  logLine(QString("openCloseRadio:[%1] open on port:[%2]").arg(c.model, c.port));
  shell_.state.setRadioErrors(0);
  flashRadioBulb(StationLight::green);
  // Must come before startRadioDriver, which returns without sending anything while vfo_enabled is
  // false.
  site.vfo_enabled = true;
  startRadioDriver(c.driver, c.debug);
  // The first tuning is queued behind the start-up commands.
  show([this] {
    if (SatellitePtr sat = shell_.state.mainSatObj()) {
      updateVFO(*sat, true);
      updateVFOPanel(*sat);
    }
  });
}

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
  // Writes the low eight bits, highest first: a bits value of 0x06 gives "00000110".
  for (int i = 0; i < 8; ++i) status[i] = (bits & (0x80 >> i)) ? '1' : '0';
  status[8] = 0;
  logLine(QString::asprintf("startRadioDriver:radio:[%s] fd:[%d] handshake:[%s]",
                            qPrintable(radioModelTitle(radioDriver)), fd, status));
  SerialRadioLink link(fd, debug);
  startRadioDriverCommands(radioDriver, link, radioDriverState(), shell_.state.getSiteRec().icomAddress);
}

// Sends the closing commands, closes the port and leaves radioFd_ at -1, for a marker too. A
// caller that passes civ gets the address it copied earlier; without one the present site address
// is used.
void StationController::stopRadioDriver(int radioDriver, bool debug, std::optional<int> civ) {
  const int fd = radioFd_;
  logLine(QString::asprintf("stopRadioDriver:%s fd: %d", qPrintable(radioModelTitle(radioDriver)), fd));
  // A marker is no descriptor: nothing is read, sent or closed for it.
  if (fd >= 0 && !isMarker(fd)) {
    // The closing commands need the port still open, so they go first. Reading is cancelled before
    // the descriptor is closed, so the reader is not left on a number the system may give to
    // another file.
    SerialRadioLink link(fd, debug);
    link.drain();
    stopRadioDriverCommands(radioDriver, link, radioDriverState(), civ.value_or(shell_.state.getSiteRec().icomAddress));
    link.drain();
    link.pause(0.75);
    cancelRadioReadChannel();
    closeRadioPort(fd, "Radio", radioDriver);
  }
  radioFd_ = -1;
}

}  // namespace zm
