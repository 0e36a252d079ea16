#pragma once
// The calls the shell makes into subsystems that plug in later and that no port carries yet (the
// Track List window, the main window; the radio, the rotor, the catalogue, the maps, speech and the
// element updates are ports, shell/ports/).
// Each is a slot that its subsystem fills; an empty slot is a log line the first time it is needed,
// never a crash, and returns a neutral value.

#include "orbit/model/SatelliteObject.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace zm {

class ShellHooks {
 public:

  // The map status line and the Track List.
  std::function<void()> updateTrackList;
  // The map's status text; arrowRed / arrowGreen colour the arrow, "Sat?" is shown red.
  std::function<void(const QString& text, bool arrowRed, bool arrowGreen)> showMapStatus;

  // Main window.
  // Refills the channel pop-up with the titles and selects the index (-1 for none).
  std::function<void(const QStringList& titles, int selected)> fillChannelPopup;
  // The heartbeat's status refresh: clock line, version line and satellite name; prefsWork also
  // asks for the CPU load, up-time and midnight countdown.
  std::function<void(SatelliteObject* mainSat, bool prefsWork)> displayStatus;
  // The main satellite's name (nullptr: none), in the main window and the station's tabs.
  std::function<void(SatelliteObject* sat)> displaySatName;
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
