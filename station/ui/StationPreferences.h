#pragma once
// The station's pages of the preferences window (radio and rotor), attached to the controller: the
// pages take the stored settings at once and again when start-up applies the settings, write them
// back with the shell's settings at quit, and refill their port menus when a serial device comes or
// goes.

namespace zm {

class PreferencesWindow;
class RadioPreferences;
class RotorPreferences;
class StationController;

struct StationPreferencePages {
  RadioPreferences* radio = nullptr;  // owned by the preferences window
  RotorPreferences* rotor = nullptr;
};

StationPreferencePages attachStationPreferences(StationController& station, PreferencesWindow& window);

}  // namespace zm
