// The rotor connection: driver and port choices, opening and closing serial rotors, the UDP rotor
// and the rotor server, the driver's start, and the stop that disconnects.

#include "shell/SettingsLimits.h"
#include "station/control/StationInternals.h"

namespace zm {

using namespace station_detail;

// An empty name falls back to the driver's own title, so the switch texts have a name to show.
void StationController::setRotorDriver(int driver, const QString& name) {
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

// Stops the rotor, cancels reading and closes the serial ports, in that order, because the stop
// needs an open port. Other drivers have no descriptor to close here; for them only the three
// fields are reset.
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
    // Driver 16 is the one that opens a second port, so rotor2Fd_ is closed for it alone.
    if (driverForRelease == 16 && rotor2Fd_ >= 0) {
      cancelRotor2ReadChannel();
      closeRotorPort(rotor2Fd_, "Rotor 2", 0);
    }
  }
  rotorDriverStarted_ = false;
  rotor1Fd_ = -1;
  rotor2Fd_ = -1;
}

// Closes by kind of driver: the server connection and the UDP port have their own closing calls,
// and what remains goes to closeRotorPorts.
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

void StationController::openCloseRotor(bool on) {
  logf("openCloseRotor: state: [%d] sender: switch", on ? 1 : 0);
  // Set at the click, ahead of the queued work, so that rotorServerDisconnected can tell a closing
  // the operator asked for from a lost server.
  rotorSwitchOn_ = on;
  RotorChoice c;
  c.driver = rotorDriver_;
  c.debug = shell_.state.rotorDebug();
  if (c.driver == kRotorDriverServer && on) c.url = textSetting(shell_.app.defaults(), "rotctl_url");
  {
    std::lock_guard<std::mutex> lock(namesMutex_);
    c.name = rotorDriverName_;
    c.port1 = rotor1Port_;
    c.port2 = rotor2Port_;
    c.baud = rotorBaud_;
  }
  // Opening a port, starting a connection or closing one may wait on the device or the network: the
  // move-rotors queue does it in the order the switch was clicked.
  auto alive = alive_;
  rotorQueue().post([this, alive, c, on] {
    if (*alive) openCloseRotorNow(c, on);
  });
}

// Runs on the rotor queue and works from the copy c, not from the present choices. UDP succeeds at
// once, the server reports later through its callbacks, and a serial rotor is on only if its ports
// opened.
void StationController::openCloseRotorNow(const RotorChoice& c, bool on) {
  SiteRec& site = shell_.state.getSiteRec();
  // Asked for just before a quit: the shut-down has decided what to close already.
  if (on && shell_.state.programQuitting()) {
    logLine("openCloseRotor:not opened, the program is quitting");
    return;
  }
  if (c.driver == kRotorDriverUdp) {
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
    const bool enabled = site.rotor_enabled;
    show([this, c, on, enabled] {
      shell_.app.defaults().setValue("rotor_enabled", on);
      views_.rotorSwitch(enabled, c.name + (on ? " Enabled" : " Disabled"));
    });
    return;
  }
  if (c.driver == kRotorDriverServer) {
    // The connection's outcome arrives later: the stored switch follows the connected and
    // disconnected callbacks, not this attempt.
    if (on) {
      rotorServer_->setDebug(c.debug);
      QString error;
      // False means the attempt failed at once, with the reason in error. On true nothing is shown
      // or stored here, since the connection's outcome is not yet known.
      if (!rotorServer_->openFromUrl(c.url, &error)) {
        site.rotor_enabled = false;
        show([this, c, error] {
          rotorSwitchOn_ = false;
          views_.rotorSwitch(false, c.name + " Disabled");
          ui::openAlert("Open rotctld port error", error, {"OK"}, nullptr);
        });
      }
    } else {
      rotor1Fd_ = -1;
      rotor2Fd_ = -1;
      rotorDriverStarted_ = false;
      site.rotor_enabled = false;
      logLine("openCloseRotor:Close Hamlib NET rotctld");
      rotorServer_->closeHamlibNETrigctlRotor();
      show([this, c] {
        shell_.app.defaults().setValue("rotor_enabled", false);
        views_.rotorSwitch(false, c.name + " Disabled");
      });
    }
    return;
  }
  // A driver of no kind handled here leaves the switch and the setting as they are.
  if (!rotorDriverIsSerial(c.driver)) return;
  if (on) {
    site.rotor_enabled = openSerialRotorNow(c);
  } else {
    closeRotorPorts(c.driver);
    site.rotor_enabled = false;
  }
  const bool enabled = site.rotor_enabled;
  show([this, c, enabled] {
    rotorSwitchOn_ = enabled;
    shell_.app.defaults().setValue("rotor_enabled", enabled);
    views_.rotorSwitch(enabled, c.name + (enabled ? " Connected" : " Not Connected"));
  });
}

// True means the ports are open, not that the rotor has started: the start is queued for after a
// pause. On failure no port is left open.
bool StationController::openSerialRotorNow(const RotorChoice& c) {
  if (rotor1Fd_ >= 0) closeRotorPorts(c.driver);
  const int stopBits = stopBitsIndexForBaud(c.baud);
  auto fail = [&](const QString& line, const QString& alert, const QString& port) {
    // Read first, before the beep and the log line can change errno. An empty alert marks a
    // missing port name, where no system error exists to report.
    const int err = errno;
    show([this] {
      views_.beep();
    });
    logLine(line);
    if (alert.isEmpty()) return;
    const QString text = QString::asprintf("%s on port %s\n%d - %s", qPrintable(c.name), qPrintable(port), err,
                                           std::strerror(err));
    show([alert, text] { ui::openAlert(alert, text, {"OK"}, nullptr); });
  };
  if (c.port1.isEmpty()) {
    fail("openCloseRotor:No Rotor serial port 1 found.\n", {}, {});
    rotor1Fd_ = -1;
    rotor2Fd_ = -1;
    return false;
  }
  const int fd1 = openSerialPort(c.port1, c.baud, stopBits, true, true, c.debug);
  if (fd1 < 0) {
    fail(QString("openCloseRotor:port 1 %1 open failed.\n").arg(c.port1), "Unable to Open Rotor Port 1.", c.port1);
    return false;
  }
  logLine(QString("openCloseRotor:1 %1 open on fd %2 starting read channel").arg(c.port1).arg(fd1));
  rotor1Fd_ = fd1;
  startRotor1ReadChannel(fd1);
  if (c.driver == 16) {
    // An empty port name gives -1 and so shares the failure path below with an opening that
    // failed.
    const int fd2 = c.port2.isEmpty() ? -1 : openSerialPort(c.port2, c.baud, stopBits, true, true, c.debug);
    if (fd2 < 0) {
      fail(c.port2.isEmpty() ? QString("openCloseRotor:No Rotor serial port 2 found")
                             : QString("openCloseRotor:port 2 %1 open failed").arg(c.port2),
           c.port2.isEmpty() ? QString() : QString("Unable to Open Rotor Port 2."), c.port2);
      // Driver 16 needs both ports: when the second fails the first is given up too, its reading
      // cancelled before its descriptor is closed.
      cancelRotor1ReadChannel();
      closeRotorPort(fd1, "Rotor 1", 0);
      rotor1Fd_ = -1;
      rotor2Fd_ = -1;
      return false;
    }
    logLine(QString("openCloseRotor:2 %1 open on fd %2 starting read channel").arg(c.port2).arg(fd2));
    rotor2Fd_ = fd2;
    startRotor2ReadChannel(fd2);
  }
  rotorErrors_ = 0;
  auto alive = alive_;
  const int driver = c.driver;
  const bool debug = c.debug;
  // Waiting through postAfter leaves the queue free meanwhile, so a closing may run first;
  // rotor1Fd_ is then -1 and the start is skipped.
  rotorQueue().postAfter(pauseAfterRotorPortOpen(driver), [this, alive, driver, debug] {
    if (!*alive || rotor1Fd_ < 0) return;
    rotorDriverStarted_ = startRotorDriverNow(driver, rotor1Fd_, debug);
  });
  return true;
}

bool StationController::startRotorDriverNow(int driver, int fd, bool debug) {
  // The start line reports the settings the rotor runs with.
  const SiteRec& site = shell_.state.getSiteRec();
  rotorCtx_.readBackInterval = site.rotor_readback_interval;
  rotorCtx_.filter = site.rotor_filter;
  rotorCtx_.passAdvance = site.rotorPassAdvance;
  rotorCtx_.driverName = rotorDriverNameNow();
  return startRotorDriver(rotorCtx_, driver, fd, radioDriver_, debug);
}

QString StationController::rotorDriverNameNow() const {
  std::lock_guard<std::mutex> lock(namesMutex_);
  return rotorDriverName_;
}

// Handles the end of a server connection, whoever ended it. Views and alerts are used directly,
// not through show, so it must be called on the main queue.
void StationController::rotorServerDisconnected(const std::optional<QString>& error) {
  ShellContext& s = shell_.state;
  rotorDriverStarted_ = false;
  rotor1Fd_ = -1;
  rotor2Fd_ = -1;
  s.getSiteRec().rotor_enabled = false;
  const bool quitting = s.programQuitting();
  // Must be read before the next line clears the flag; it is what keeps a closing by the switch or
  // stopNow free of alerts.
  const bool operatorClosed = !rotorSwitchOn_;
  rotorSwitchOn_ = false;
  // A disconnection during a quit must not overwrite the operator's stored choice.
  if (!quitting) shell_.app.defaults().setValue("rotor_enabled", false);
  views_.rotorSwitch(false, rotorDriverNameNow() + " Disabled");
  if (operatorClosed || quitting) return;
  // The server went away or never answered: the operator hears and reads why.
  views_.beep();
  const QString reason = error.value_or(QString());
  // A reason such as "Connection refused" means nothing accepts connections at that address and
  // gets an alert; other reasons, an empty one included, get a notification.
  if (reason.contains(QLatin1String("refused"))) {
    ui::openAlert("Hamlib NET rotctl Failure.", "No Hamlib NET rotctl Server available", {"OK"}, nullptr);
  } else {
    shell_.notifications.showNotificationWithTitle(QString("Rotctld disconnected"), reason);
  }
}

void StationController::stopNow() {
  logLine("stopNow:stop rotors immediately");
  SiteRec& site = shell_.state.getSiteRec();
  if (!site.rotor_enabled) return;
  // Cleared before the connection closes, so rotorServerDisconnected takes it as the operator's
  // own closing and raises no alert.
  rotorSwitchOn_ = false;
  QString port, name;
  {
    std::lock_guard<std::mutex> lock(namesMutex_);
    port = rotor1Port_;
    name = rotorDriverName_;
  }
  // The UDP Stop report goes out right here, without queueing; the other drivers stop on the rotor
  // queue, behind work already there.
  if (rotorDriver_ == kRotorDriverUdp) {
    sendBroadcastPacket(azElRotorStatusReport("Stop"), shell_.state.rotorDebug());
    logLine(QString("stopNow: closing rotor port:[%1]").arg(port));
    rotor1Fd_ = -1;
    rotor2Fd_ = -1;
    site.rotor_enabled = false;
    views_.rotorSwitch(false, name + " Disabled");
    return;
  }
  auto alive = alive_;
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
    // For the server driver closeRotorPorts only resets the fields, so the connection itself is
    // closed on the next line.
    closeRotorPorts(driver);
    if (driver == kRotorDriverServer && rotorCtx_.rotorServer) rotorCtx_.rotorServer->closeHamlibNETrigctlRotor();
    shell_.state.getSiteRec().rotor_enabled = false;
    show([this, name] {
      shell_.state.getSiteRec().rotor_enabled = false;
      views_.rotorSwitch(false, name + " Not Connected");
    });
  });
}

}  // namespace zm
