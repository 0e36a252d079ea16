// The radio connection: the model and port choices, opening and closing the radio path, and the
// models' start and closing commands.

#include "station/control/StationInternals.h"

namespace zm {

using namespace station_detail;

void StationController::setRadioDriver(int driver) {
  radioDriver_ = driver;
  shell_.state.setRadioDriver(driver);
}

int StationController::radioDriver() const { return radioDriver_; }

QString StationController::radioDriverString() const { return radioModelTitle(radioDriver_); }

QString StationController::radioPortName() const {
  std::lock_guard<std::mutex> lock(namesMutex_);
  return radioPort_;
}

void StationController::setRadioPort(const QString& portPath, int baud, bool dtr, bool rts) {
  std::lock_guard<std::mutex> lock(namesMutex_);
  radioPort_ = portPath;
  radioBaud_ = baud;
  dtr_ = dtr;
  rts_ = rts;
}

void StationController::openCloseRadio(bool on) {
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
      if (radioFd_ != -1) stopRadioDriver(driver, debug);
      if (port.isEmpty()) {
        if (views.beep) views.beep();
        logLine("openCloseRadio:No Radio serial port found.\n");
        radioFd_ = -1;
        site.vfo_enabled = false;
      } else {
        const int fd = openSerialPort(port, baud, stopBitsIndexForBaud(baud), false, false, debug);
        if (fd < 0) {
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
          site.vfo_enabled = true;
          startRadioDriver(driver, debug);
          if (SatellitePtr sat = shell_.state.mainSatObj()) {
            updateVFO(*sat, true);
            shell_.hooks.call("updateVFOPanel:", shell_.hooks.updateVFOPanel, *sat);
          }
        }
      }
    } else {
      // Behind any tuning already queued, like the other closings.
      radioQueue().sync([this, driver, debug] { stopRadioDriver(driver, debug); });
      site.vfo_enabled = false;
    }
    state = site.vfo_enabled ? "Connected" : "Not Connected";
  }
  shell_.app.defaults().setValue("vfo_enabled", static_cast<bool>(site.vfo_enabled));
  if (views.radioSwitch) views.radioSwitch(site.vfo_enabled, QString("%1 %2").arg(model, state));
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
  for (int i = 0; i < 8; ++i) status[i] = (bits & (0x80 >> i)) ? '1' : '0';
  status[8] = 0;
  logLine(QString::asprintf("startRadioDriver:radio:[%s] fd:[%d] handshake:[%s]",
                            qPrintable(radioModelTitle(radioDriver)), fd, status));
  SerialRadioLink link(fd, debug);
  startRadioDriverCommands(radioDriver, link, radioDriverState(), shell_.state.getSiteRec().icomAddress);
}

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

}  // namespace zm
