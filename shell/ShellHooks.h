#pragma once
// The calls the shell makes into subsystems that plug in later (radio and rotor control, speech,
// maps, the Track List window, the main window). Each is a slot that its subsystem fills; an empty
// slot is a log line the first time it is needed, never a crash, and returns a neutral value.

#include "orbit/model/SatelliteObject.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace zm {

struct VFORecord;

class ShellHooks {
 public:
  // Station control: radio.
  std::function<void(SatelliteObject& sat, bool changed)> updateVFO;           // updateVFO:changed:
  std::function<void(SatelliteObject& sat)> updateVFOPanel;                    // updateVFOPanel:
  std::function<void(bool visible, int radioDriver, bool debug)> radioPollingWork;
  std::function<void(bool reset)> radioUpdateStats;
  std::function<void(SatelliteObject& sat, VFORecord& vfo)> calculateFrequencies;
  std::function<void(SatelliteObject& sat)> loadTweaksForSat;
  std::function<void(SatelliteObject& sat)> saveTweaksForSat;
  std::function<void(SatelliteObject* sat)> displaySatName;                    // radio panel
  std::function<void()> resetVFOSlider;                                        // spring-back slider to 0
  std::function<void(bool on)> drainRadioSerialQueue;                          // radio commands held back
  std::function<void(int errors)> showRadioErrors;                             // radio error-count field
  std::function<void()> turnBeaconSwitchOff;                                   // beacon switch and its setting
  std::function<bool()> betweenPassesEnabled;                                  // a "BetweenPasses" mode is on
  // Station control: rotor.
  std::function<void(SatelliteObject& sat, bool debug)> updateRotors;
  std::function<void(SatelliteObject& sat)> updateRotorPanel;
  std::function<void(bool parkNow)> parkRotorTask;

  // Shut-down (the shut-down thread; each descriptor is -1 when closed, 9932 for a device reached
  // over the network rather than a port).
  std::function<int()> radioPortFileDescriptor;
  std::function<int()> rotorPortFileDescriptor;                                // the first rotor port
  // The SDR program's and the UDP radio's hand-over (up, down in MHz, mode kind, tone, ctone).
  std::function<void(double up, double down, int mode, double tone, double ctone, bool changed)> bwsdrVFO;
  std::function<void(double up, double down, int mode, double tone, double ctone)> broadcastVFO;
  std::function<void(const QString& where)> radioError;                        // radioError:
  std::function<void()> flashRadioBulbGreen;
  // Run on the radio queue: the radio driver's stop commands and the port's close.
  std::function<void(int radioDriver, bool debug)> stopRadioDriver;
  // Run on the rotor queue: the rotor driver's stop, the read sources cancelled, the ports (both for
  // the two-port driver) or the rotor-server connection closed, the descriptors -1.
  std::function<void(int rotorDriver, bool debug)> closeRotorPorts;
  std::function<int()> rotorDriver;
  // The full-screen globe window: whether it shows, and its return to the main window.
  std::function<bool()> fullScreenGlobeVisible;
  std::function<void()> wantsNormalScreen;
  // The speech synthesizer is speaking (the termination request waits for it).
  std::function<bool()> speaking;
  // The serial-device hot-plug notifications stop (the last call before the process ends).
  std::function<void()> stopSerialNotifications;

  // Speech and warnings.
  std::function<void(SatelliteObject& sat)> visibleWarning;
  std::function<void(SatelliteObject& sat)> overheadWarning;
  std::function<void(SatelliteObject& sat)> minuteWarnings;
  std::function<void(SatelliteObject& sat)> scheduleWarning;
  std::function<void(SatelliteObject& sat)> noLongerVisibleWarning;
  std::function<void(SatelliteObject& sat)> nextSatelliteAnnouncement;
  std::function<void()> dumpSpeechBuffer;
  std::function<void(const QString& text)> announce;                           // queue one announcement

  // Maps, pass chart and Track List.
  std::function<void()> mapTask;
  std::function<void()> timeSlidingStarted;
  std::function<void()> timeSlidingDone;
  std::function<void()> updateTrackList;
  std::function<void()> updateHorizonView;                                     // "ZMFC_UPDATE_HORIZON_VIEW"
  std::function<void()> sunCalculated;                                         // "ZMFC_SUN_CALCULATED"
  // The map's status text; arrowRed / arrowGreen colour the arrow, "Sat?" is shown red.
  std::function<void(const QString& text, bool arrowRed, bool arrowGreen)> showMapStatus;

  // Element updates (the midnight action).
  std::function<bool()> autoUpdateKepsEnabled;                                 // the element-source switch
  std::function<bool()> newerKepsOnServer;
  std::function<void()> downloadKeps;                                          // without display
  std::function<void(const QString& text)> showAutoUpdateText;                 // "Updating"

  // Main window.
  // Refills the channel pop-up with the titles and selects the index (-1 for none).
  std::function<void(const QStringList& titles, int selected)> fillChannelPopup;
  // The heartbeat's status refresh: clock line, version line and satellite name; prefsWork also
  // asks for the CPU load, up-time and midnight countdown.
  std::function<void(SatelliteObject* mainSat, bool prefsWork)> displayStatus;
  // The debug switches were turned off by the size check.
  std::function<void()> debugSwitchesOff;
  // Whether the left mouse button is held (the time slider's click-without-drag check).
  std::function<bool()> leftMouseButtonDown;
  // A user notification.
  std::function<void(const QString& title, const QString& text)> notify;

  // Calls the slot, or logs once that nothing fills it yet.
  template <typename F, typename... Args>
  void call(const char* name, const F& slot, Args&&... args) {
    if (slot) {
      slot(std::forward<Args>(args)...);
      return;
    }
    missing(name);
  }
  template <typename R, typename F, typename... Args>
  R callOr(R fallback, const char* name, const F& slot, Args&&... args) {
    if (slot) return slot(std::forward<Args>(args)...);
    missing(name);
    return fallback;
  }

  void missing(const char* name);

 private:
  std::mutex mutex_;
  std::set<std::string> logged_;
};

}  // namespace zm
