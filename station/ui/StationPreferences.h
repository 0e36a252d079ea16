#pragma once
// The station's pages of the preferences window (radio and rotor), attached to the controller: the
// pages take the stored settings at once and again when start-up applies the settings, write them
// back with the shell's settings (saveStationPreferences), and refill their port menus when a serial device comes or
// goes.

#include <QString>

#include <functional>
#include <memory>

namespace zm {

class AppShell;
namespace ui {
class PreferencesHost;
}
class RadioPreferences;
class RotorPreferences;
class StationController;

struct StationPreferencePages {
  RadioPreferences* radio = nullptr;  // owned by the preferences window
  RotorPreferences* rotor = nullptr;
  // Other port menus that follow the hot-plug too (the repeater gateway's): refills them and
  // returns the title then selected.
  std::shared_ptr<std::function<QString()>> gatewayPortsChanged = std::make_shared<std::function<QString()>>();
};

// The pages become the "Radio" and "Rotor" tabs of the preferences.
StationPreferencePages attachStationPreferences(AppShell& shell, StationController& station,
                                                ui::PreferencesHost& preferences);

// The hot-plug notifications the radio page keeps stop (the quit's last step); nothing without a page.
void stopSerialNotifications(RadioPreferences* radioPage);

// Start-up applies the settings after the pages were attached: they take them again.
void restoreStationPreferences(const StationPreferencePages& pages);
// The pages' keys, written with the shell's settings.
void saveStationPreferences(const StationPreferencePages& pages);

}  // namespace zm
