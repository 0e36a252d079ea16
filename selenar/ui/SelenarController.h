#pragma once
// The companion's controller: start-up, settings, station position, the window actions, and the
// calculation loop and predictions runs it owns.

#include "platform/defaults.h"
#include "selenar/MoonPredictions.h"
#include "selenar/MoonTracker.h"
#include "selenar/SelenarSettings.h"

#include <QDateTime>
#include <QObject>
#include <QPalette>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace zm {

class PredictionsWindow;
class SelenarSettingsWindow;
class SelenarWindow;

class SelenarController : public QObject {
  Q_OBJECT
 public:
  struct Options {
    bool redirectLog = true;  // standard error into the debug log when its folder exists
  };
  explicit SelenarController(Options options);
  SelenarController() : SelenarController(Options{}) {}
  ~SelenarController() override;

  void applicationDidFinishLaunching();
  void loadPrefs();
  // The end of the run, before the controller goes: the windows are put away (a field being edited
  // finishes its edit), then the three station texts are stored.
  void applicationWillTerminate();

  // Window actions.
  void showDebugLogFolder();
  void latEntered();
  void lonEntered();
  void altitudeEntered();
  void darkWindowsChanged();
  void debugChanged();
  void openCloseRotor();
  void settingsActivate();
  void calcSecondsTextBoxChanged();
  void preCalcSite();
  void predictWin_activate();
  void setPredictionsClock(const QDateTime& date);
  void predictWin_prefsChanged();
  void predictWin_calculate();
  void predictWin_stop();

  // Test double for the save panel: while set, it answers with a path (empty: cancelled).
  using SavePanelResponder = std::function<QString()>;
  static void setSavePanelResponder(SavePanelResponder responder);
  // Test double for opening a finished predictions file; while set it gets the path instead.
  using FileOpener = std::function<void(const QString& path)>;
  static void setFileOpener(FileOpener opener);

  SelenarWindow* window() const { return window_.get(); }
  SelenarSettingsWindow* settingsWindow() const { return settingsWindow_.get(); }
  PredictionsWindow* predictionsWindow() const { return predictionsWindow_.get(); }
  MoonTracker& tracker() { return *tracker_; }
  MoonPredictions& predictions() { return *predictions_; }
  double stationLatitude() const { return stationLatitude_; }
  double stationLongitude() const { return stationLongitude_; }
  double stationAltitudeMeters() const { return stationAltitudeMeters_; }
  const QString& debugLogFilePath() const { return debugLogFilePath_; }
  int beepCount() const { return beeps_; }

 private:
  void beep();
  void redirectConsoleLogToDocumentFolder();
  void readStationPosition();
  void updateGrid();
  void startPredictions(const QString& path, double startUnixSeconds);
  void applyAppearance();

  Options options_;
  Defaults defaults_;
  Defaults zelmoraDefaults_;
  std::unique_ptr<SelenarWindow> window_;
  std::unique_ptr<SelenarSettingsWindow> settingsWindow_;
  std::unique_ptr<PredictionsWindow> predictionsWindow_;
  std::unique_ptr<MoonTracker> tracker_;
  std::unique_ptr<MoonPredictions> predictions_;

  double stationLatitude_ = 0, stationLongitude_ = 0, stationAltitudeMeters_ = 0;
  bool debugEnabled_ = false;
  bool utc_ = true;
  std::optional<bool> darkAppearance_;  // nothing until the dark-windows setting is applied
  QString debugPath_;
  QString debugLogFilePath_;
  std::atomic<int> beeps_{0};
};

}  // namespace zm
