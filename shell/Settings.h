#pragma once
// The shell's settings. Three copies of each: the stored value in the user defaults, the preference
// controls (the working copy the operator edits, held here as plain values that the preferences
// window shows), and the running copy in the site record and the controller's fields that the
// periodic tasks read. setUIStateFromPrefs, setVarsFromUI, loadPrefs and savePrefs move values
// between them; all run on the main queue.

#include "shell/ShellContext.h"
#include "shell/ports/PreferencesPort.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zm {

class Defaults;

// A pop-up menu's items and selection (-1: none).
struct MenuChoice {
  QStringList titles;
  int selected = -1;

  QString title() const { return selected >= 0 && selected < titles.size() ? titles[selected] : QString(); }
  // Selects the item of that title; a title that is not there leaves the selection unchanged.
  bool selectTitle(const QString& title);
  // Selects the index clamped into the menu (nothing for an empty menu).
  void selectIndexClamped(long long index);
};

// The preference controls of the shell and the site.
struct PrefsControls {
  QString callSign = QStringLiteral("N0CALL");  // as typed
  QString locationName;
  double latitude = 0;        // degrees North
  double longitudeEast = 0;   // shown East positive; stored West positive
  double altitude = 0;        // metres
  double minElevation = 0;    // degrees
  double warningMinutes = 1;
  QString gridSquare;         // of latitude and longitude
  QString gmtOffsetLabel;     // "GMT Offset:   %d hours"
  bool speech = false;
  bool sounds = false;
  bool checkForUpdates = true;
  bool floatingPrefs = true;
  bool debug = false;
  bool debugRotor = false;
  bool debugGateway = false;
  bool kilometers = false;
  bool utc = false;
  bool gatewayEnabled = false;
  bool autoUpdateKeps = false;  // the element auto-update switch ("auto_update_keps")
  MenuChoice drawRate;     // titles are frames per second
  MenuChoice overHorizon;  // titles are degrees
  MenuChoice appearance;   // "Light", "Dark", "System"
  int prefsTab = 0;
  // The selected tab of the maps, Track List and radio-rotor tab views; -1 until a window shows them.
  int mapTab = -1;
  int trackHorizonTab = -1;
  int radioRotorTab = -1;

  PrefsControls();
};

class Settings {
 public:
  Settings(ShellContext& context, Defaults& defaults, PreferencesPort& preferences);

  PrefsControls& controls() { return controls_; }
  const PrefsControls& controls() const { return controls_; }

  // The early settings of the first start-up phase ("trackListEnabled", the debug switches and
  // "show_hertz"), and the appearance choice.
  void readEarlySettings();
  void chooseAppearance();

  void setUIStateFromPrefs();
  void setVarsFromUI();
  void loadPrefs();
  void savePrefs();

  // Preference actions.
  void sitePrefsChanged() { setVarsFromUI(); }
  void debugPrefsChanged();
  void floatingPrefsChanged();
  void darkWindowsChanged();
  void interfaceModeChanged(bool systemIsDark);
  // The draw-rate and over-horizon choices (changeDrawRate:, overHorizonDegreePopupChanged:).
  void drawRateChosen(const QString& title);
  void overHorizonChosen(const QString& title);
  // The tab of the preferences window, stored at quit with the other tabs.
  void tabsChanged();

  bool darkWindows() const { return darkWindows_; }
  QString darkWindowsChoice() const { return darkWindowsChoice_; }
  bool showHz() const { return showHz_; }
  bool systemIsDark() const { return systemIsDark_; }

  // The loop's intervals (the shell's own wiring).
  std::function<void(double framesPerSecond)> drawRateChanged;

 private:
  void refreshDerivedControls();
  void applyAppearanceChoice();

  ShellContext& context_;
  Defaults& defaults_;
  PreferencesPort& preferences_;
  PrefsControls controls_;
  QString darkWindowsChoice_;
  bool darkWindows_ = false;
  bool systemIsDark_ = false;
  bool showHz_ = false;
};

}  // namespace zm
