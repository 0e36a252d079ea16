#pragma once
// Radio and rotor control at the controller level: the tuning cycle and its poll, the radio
// connection, the hand-over to the SDR program and the UDP radio, the rotor targets, the filter and
// send step, parking, moon following and read-back. The serial work runs on the radio and
// move-rotors queues of the application controller; everything the windows show goes through its
// views (StationViews), so the controller runs without a window.

#include "shell/UdpReports.h"
#include "orbit/model/SatelliteObject.h"
#include "station/radio/RadioDriverState.h"
#include "station/control/ActivityLight.h"
#include "station/control/StationPorts.h"
#include "station/control/StationAnnouncer.h"
#include "station/control/StationViews.h"
#include "station/rotor/RotorDriver.h"

#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace zm {

class OrbitController;
class ShellCore;
class SerialQueue;
class RepeatingTimer;

// A moon position from the companion's rotate notification; nullopt (logged) when a key is missing
// or a value is not a finite number within range.
struct SelenarPosition {
  double azimuth = 0;
  double elevation = 0;
  double range = 0;
};
std::optional<SelenarPosition> selenarPositionFromMessage(const QVariantMap& userInfo);

// The rotor's target for a satellite position, flipped when the rotor works over the top.
struct AzEl {
  double azimuth;
  double elevation;
};
AzEl flippedAzEl(double azimuth, double elevation);

// The filter and send step's decision: nothing to send, or the command values with their speed.
struct RotorCommand {
  bool send = false;
  double azimuth = 0;
  double elevation = 0;
  int speed = 4;
};
RotorCommand rotorCommandFiltered(double azimuth, double elevation, double lastAzimuth, double lastElevation,
                                  double filter, bool ignoreFilter);

// The manual elevation slider (0..359: 270 the horizon, 0 the zenith, 90 the far horizon) and the
// elevation it stands for; nullopt for the dead range 91..269.
std::optional<double> rotorElevationForSlider(int sliderValue);
int sliderForRotorElevation(double elevation);
// Degrees as a whole number for a dial or the compass: truncated toward zero, 0 for a value that is
// not a number, the magnitude held to a million, so no conversion overflows.
int wholeDegrees(double degrees);

// Mode kinds whose tuning dial is read back (not FM, packet or digital voice).
bool dialReadAllowedForKind(int kind);

class StationController {
 public:
  StationController(ShellCore& shell, OrbitController& orbit, StationViews& views, StationAnnouncer& announcer);
  ~StationController();
  StationController(const StationController&) = delete;
  StationController& operator=(const StationController&) = delete;

  ShellCore& shell() { return shell_; }
  OrbitController& orbit() { return orbit_; }
  // The controller as the shell's radio and rotor ports.
  RadioPort& radioPort() { return shellRadio_; }
  RotorPort& rotorPort() { return shellRotor_; }

  // What the windows show (the station's panels once the composition places them).
  StationViews& views() { return views_; }

  // Radio choices (the preferences copy them in).
  void setRadioDriver(int driver);
  int radioDriver() const;
  QString radioDriverString() const;
  // The radio switch's tool tip while closed: the chosen model and "Not Connected" ("Disabled" for
  // the UDP radio).
  QString closedRadioToolTip() const;
  void setRadioPort(const QString& portPath, int baud, bool dtr, bool rts);
  // The handshake lines (DTR, RTS) the radio's port is opened with.
  std::pair<bool, bool> radioHandshake() const;
  QString radioPortName() const;
  // Whether a "BetweenPasses" modes entry is on (the catalogue's); the radio then parks on its
  // channel (the first one).
  bool betweenPassesEnabled() const;
  ChannelPtr betweenPassesChannel() const;

  // Tuning cycle.
  void updateVFO(SatelliteObject& sat, bool changed);
  // The radio and rotor tabs show the satellite (nothing while no tab is attached).
  void updateVFOPanel(SatelliteObject& sat);
  void updateRotorPanel(SatelliteObject& sat);
  // The same panel while the moon companion points the rotor, with the moon's last position.
  void updateMoonRotorPanel();
  void updatePrimetecVirtualVFO(SatelliteObject& sat);
  void radioPollingWork(const SatellitePtr& sat, bool visible, int radioDriver, bool debug);
  bool checkTuningDialChanged(SatelliteObject* sat, double shouldBeMHz, int radioDriver, bool visible, bool debug);
  void checkSquelch(int radioDriver, bool debug);
  void displaySMeterOnMainQueue(int value, bool debug);
  // err: the errno of the failing call, taken where it failed (0 when none applies).
  void radioError(const QString& message, int err = 0);
  void flashRadioBulb(StationLight light);
  void radioUpdateStats(bool reset);
  int radioPortFileDescriptor() const { return radioFd_; }
  void setDrainRadioSerialQueue(bool on) { drainRadio_ = on; }

  // Connection. The switch's call returns at once: the opening or closing runs on the radio queue,
  // behind any queued tuning, and the switch shows the outcome when it is done.
  void openCloseRadio(bool on);
  void startRadioDriver(int radioDriver, bool debug);
  // civ: the CI-V address the radio was opened with (the current one when not given).
  void stopRadioDriver(int radioDriver, bool debug, std::optional<int> civ = std::nullopt);

  // SDR program and UDP radio.
  void bwsdrVFO(double up, double down, int mode, double tone, double ctone, bool changed);
  void broadcastVFO(double up, double down, int mode, double tone, double ctone);
  void flexFineTunedActiveVFO(bool active, double stepMHz);
  void flexSMeter(double value);

  // Rotor choices.
  void setRotorDriver(int driver, const QString& name);
  int rotorDriver() const { return rotorDriver_; }
  void setRotorPorts(const QString& port1, const QString& port2, int baud);
  bool rotorDriverStarted() const { return rotorDriverStarted_; }
  int rotorPortFileDescriptor() const { return rotor1Fd_; }
  // The shut-down thread's close, on the rotor queue: the driver's stop and the ports, or the
  // rotor-server connection. The stored switch state stays, so the rotor opens again next time.
  void closeRotorsForShutDown(int driver, bool debug);
  int rotorErrors() const { return rotorErrors_; }
  RotorDriverContext& rotorContext() { return rotorCtx_; }

  // Rotor control. Like the radio's switch: the opening or closing runs on the move-rotors queue
  // and the switch shows the outcome when it is done.
  void openCloseRotor(bool on);
  void updateRotors(SatelliteObject& sat, bool debug);
  bool SendAzElFiltered(int driver, int fd, int fdElev, double requestedAzimuth, double requestedElevation,
                        double filter, bool ignoreFilter);
  bool rotorsFlipped() const;
  void prepRotorTask();
  void parkRotorTask(bool evenIfSatIsVisible);
  void selenarRotate(double azimuth, double elevation, double range);
  void distributedRotateNotification(const QVariantMap& userInfo);
  void doReadBackNow();
  // The 10 Hz read-back tick on the rotor queue, and its timer (stopped with the controller).
  void readBackTask();
  bool startReadBackTimer();
  void stopReadBackTimer();
  bool shouldDoReadBack() const;
  void rotorError(const QString& where, int err = 0);
  void flashRotorBulb(StationLight light);
  double lastRequestedAzimuth() const { return lastRequestedAzimuth_; }
  double lastRequestedElevation() const { return lastRequestedElevation_; }

  // Preference and panel actions. Out-of-range values beep and are limited; the values used are
  // returned.
  double uplinkFilterChanged(double seconds);
  double rotorPassAdvanceChanged(double seconds);
  void az_el_Moved(bool manual, int azimuthSlider, int elevationSlider);
  void stopNow();

  // The bus observers (SDR program fine-tune and S-meter, moon companion); false when no bus.
  bool observeNotifications();

 private:
  SerialQueue& radioQueue();
  SerialQueue& rotorQueue();
  bool radioGatesOpen() const;
  void tuneSerial(const QString& satName, int modeInt, const QString& modeStr, double tone, double ctone,
                  bool changed, std::optional<std::pair<double, double>> fixed);
  void closeRotorPorts(int driverForRelease);
  void moveOnRotorQueue(double az, double el, bool ignoreFilter, const QString& failureText);
  void rotorReport(double az, double el, bool ignoreFilter, const QString& satName);
  void show(const std::function<void()>& fn);
  // The radio and rotor choices as the switch was clicked, carried to the queue that opens or closes.
  struct RadioChoice {
    int driver = 0;
    QString model, port;
    bool debug = false;
    int baud = 9600;
    bool dtr = false, rts = false;
    int civ = 0;
  };
  struct RotorChoice {
    int driver = 0;
    QString name, port1, port2, url;
    bool debug = false;
    int baud = 9600;
  };
  void openCloseRadioNow(const RadioChoice& c, bool on);
  void openSerialRadioNow(const RadioChoice& c);
  void openCloseRotorNow(const RotorChoice& c, bool on);
  bool openSerialRotorNow(const RotorChoice& c);
  // The rotor server's connection ended: switch, stored state and, when the operator did not close
  // it, a beep with an alert (refused) or a notification (went away).
  void rotorServerDisconnected(const std::optional<QString>& error);
  QString rotorDriverNameNow() const;
  // The driver's start sequence on the rotor queue, with the settings it reports.
  bool startRotorDriverNow(int driver, int fd, bool debug);

  ShellCore& shell_;
  OrbitController& orbit_;
  StationViews& views_;
  StationAnnouncer& announcer_;
  StationRadioPort shellRadio_{*this};
  StationRotorPort shellRotor_{*this};
  std::atomic<int> radioDriver_{0};
  // The moon companion's last rotor target, for the rotor panel while it points the rotor.
  std::atomic<double> moonAz_{0.0}, moonEl_{0.0}, moonRange_{0.0};
  QString radioPort_;
  std::atomic<int> radioBaud_{9600};
  bool dtr_ = false, rts_ = false;
  std::atomic<int> radioFd_{-1};
  std::atomic<bool> drainRadio_{false};
  std::atomic<double> lastRadioUpdate_{0}, lastRadioStat_{0};
  ActivityLight radioLight_;
  std::atomic<bool> sMeterPending_{false};
  long long oldBwsdrUp_ = 0, oldBwsdrDown_ = 0, oldUdpUp_ = 0, oldUdpDown_ = 0;

  std::atomic<int> rotorDriver_{0};
  QString rotorDriverName_, rotor1Port_, rotor2Port_;
  std::atomic<int> rotorBaud_{9600};
  std::atomic<int> rotor1Fd_{-1}, rotor2Fd_{-1};
  std::atomic<bool> rotorDriverStarted_{false};
  std::atomic<bool> rotorSwitchOn_{false};  // the connect checkbox as the operator left it
  std::atomic<int> rotorErrors_{0};
  std::atomic<double> lastRequestedAzimuth_{0}, lastRequestedElevation_{0};
  std::atomic<double> lastRotorCommand_{0}, lastReadBackCommand_{0};
  ActivityLight rotorLight_;
  RotorDriverContext rotorCtx_;
  std::unique_ptr<RotorServerClient> rotorServer_;
  std::shared_ptr<RepeatingTimer> readBackTimer_;
  VirtualVFO virtualVFO_;
  RotorReportState udpRotor_;
  mutable std::mutex namesMutex_;

  int observers_[3] = {0, 0, 0};
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace zm
