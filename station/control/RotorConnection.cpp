// The rotor connection: driver and port choices, opening and closing serial rotors, the UDP rotor
// and the rotor server, the driver's start, and the stop that disconnects.

#include "station/control/StationInternals.h"

namespace zm {

using namespace station_detail;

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
  SiteRec& site = shell_.state.getSiteRec();
  const int driver = rotorDriver_;
  const bool debug = shell_.state.rotorDebug();
  logf("openCloseRotor: state: [%d] sender: switch", on ? 1 : 0);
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
  rotorQueue().sync([&] {
    if (on) {
      if (rotor1Fd_ >= 0) closeRotorPorts(driver);
      const int stopBits = stopBitsIndexForBaud(baud);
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
      rotorQueue().postAfter(pauseAfterRotorPortOpen(driver), [this, alive, driver, debug] {
        if (!*alive || rotor1Fd_ < 0) return;
        rotorDriverStarted_ = startRotorDriverNow(driver, rotor1Fd_, debug);
      });
    } else {
      closeRotorPorts(driver);
      site.rotor_enabled = false;
    }
  });
  rotorSwitchOn_ = static_cast<bool>(site.rotor_enabled);
  shell_.app.defaults().setValue("rotor_enabled", static_cast<bool>(site.rotor_enabled));
  if (views.rotorSwitch)
    views.rotorSwitch(site.rotor_enabled, name + (site.rotor_enabled ? " Connected" : " Not Connected"));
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

void StationController::rotorServerDisconnected(const std::optional<QString>& error) {
  ShellContext& s = shell_.state;
  rotorDriverStarted_ = false;
  rotor1Fd_ = -1;
  rotor2Fd_ = -1;
  s.getSiteRec().rotor_enabled = false;
  const bool quitting = s.programQuitting();
  const bool operatorClosed = !rotorSwitchOn_;
  rotorSwitchOn_ = false;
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

void StationController::stopNow() {
  logLine("stopNow:stop rotors immediately");
  SiteRec& site = shell_.state.getSiteRec();
  if (!site.rotor_enabled) return;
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
    if (driver == kRotorDriverServer && rotorCtx_.rotorServer) rotorCtx_.rotorServer->closeHamlibNETrigctlRotor();
    shell_.state.getSiteRec().rotor_enabled = false;
    show([this, name] {
      shell_.state.getSiteRec().rotor_enabled = false;
      if (views.rotorSwitch) views.rotorSwitch(false, name + " Not Connected");
    });
  });
}

}  // namespace zm
