#pragma once
// The shell services' pages of the preferences window: the voice, and the repeater gateway with the
// screenshot upload. The gateway switch of the shell's own page and the one here show one state, and
// both open and close the gateway's port. The saved locations' pop-up and buttons sit in the site pane.
// What the services show on them later goes through the composition's ServiceViewsHost.

namespace zm {

class AppShell;
class GatewayPreferences;
class LocationsWindow;
class PreferencesWindow;
class ShellServices;
class VoicePreferences;

struct ServicePreferencePages {
  VoicePreferences* voice = nullptr;  // owned by the preferences window
  GatewayPreferences* gateway = nullptr;
  LocationsWindow* locations = nullptr;  // in the site pane
};

ServicePreferencePages attachServicePreferences(AppShell& shell, ShellServices& services, PreferencesWindow& window);

// The shell's own gateway switch and its setting show the state (the window may be gone).
void showShellGatewaySwitch(AppShell& shell, PreferencesWindow* window, bool on);

}  // namespace zm
