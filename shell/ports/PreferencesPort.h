#pragma once
// What the settings ask of the windows and subsystems that hold preferences of their own: the
// preferences window showing the controls anew and taking its level, the Speech menu item showing the
// running copy of the speech switch, every window's appearance, the
// other subsystems' keys written with the settings (the station's pages, the gateway's page, the
// maps, in that order) and the user's modes file rewritten. Before the windows are placed only the
// modes file has anything to do. Main queue.

namespace zm {

class PreferencesPort {
 public:
  virtual ~PreferencesPort() = default;

  virtual void controlsChanged() = 0;
  virtual void applyFloating(bool floating) = 0;
  // Quietly: showing the state is no operator's change.
  virtual void showSpeechItem(bool on) = 0;
  virtual void applyAppearance(bool dark) = 0;
  virtual void saveOtherPrefs() = 0;
  virtual void modeFileChanged() = 0;
};

}  // namespace zm
