#pragma once
// The pass-predictions operations of the application controller: the predictions satellite (a
// private copy), the second observer, and a run that writes rise, culmination and set lines to a
// text file in slices of 1000 simulated seconds every 0.1 s on the predictions queue until stopped.
// The window drives it; it needs no window.

#include "shell/Locations.h"
#include "orbit/control/PredictionsClock.h"
#include "orbit/control/SecondObserverListener.h"
#include "orbit/model/SatelliteObject.h"
#include "orbit/propagation/Predictions.h"
#include "platform/dispatch.h"
#include "station/radio/VFORecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace zm {

class AppShell;

class PredictionsController {
 public:
  static constexpr const char* kSecondaryLocationKey = "secondary_location";
  static constexpr const char* kUseSecondaryLocationKey = "use_secondary_location";

  PredictionsController(AppShell& shell, PredictionsClock& clock, SecondObserverListener& secondObserver);
  ~PredictionsController();  // ends a run without opening its file
  PredictionsController(const PredictionsController&) = delete;
  PredictionsController& operator=(const PredictionsController&) = delete;

  // The saved locations of the second observer; without them no second station is ever in use.
  void setLocations(const Locations* locations) { locations_ = locations; }

  // The catalogue's names in catalogue order, without "OnExit" and "BetweenPasses".
  QStringList predictionSatelliteNames();
  // predictWin_activate: ends a run in progress without opening its file, and takes a copy of the
  // main satellite as the predictions satellite. Its name, or empty when there is no main satellite.
  QString activate();
  // predictWin_satellitePopupChanged:. An empty title changes nothing.
  void satellitePopupChanged(const QString& title);
  SatellitePtr predictionsSatObj() const;
  // predictWinPrefsChanged: saves both settings, then setUpSecondaryObserver.
  void prefsChanged(const QString& locationTitle, bool useSecondLocation);
  // setUpSecondaryObserver with the saved settings (start-up) or the window's choice.
  void setUpSecondaryObserver();
  void setUpSecondaryObserver(const QString& locationTitle, bool useSecondLocation);
  QString savedSecondaryLocation() const;
  bool savedUseSecondaryLocation() const;

  // The second observer as the maps read it: the location last found (kept while the box is off)
  // and the check box.
  std::optional<Location> secondaryLocation() const;
  bool useSecondLocation() const { return useSecondLocation_; }
  // The 3D record's showCityOtherObserver and otherObserverIndex.
  bool showCityOtherObserver() const { return showCityOtherObserver_; }
  int otherObserverIndex() const { return otherObserverIndex_; }

  // predictWin_calculate:'s check: a predictions satellite with a name.
  bool canCalculate() const;
  // "Zelmora %@ Predictions.txt".
  QString proposedFileName() const;

  // The start of a run once the save panel was confirmed: false (nothing more happens) when a run
  // exists, there is no predictions satellite or the file cannot be created (logged).
  bool start(const QString& path, const QDateTime& startDate, bool useSecondLocation);
  // predictWin_stop:'s run part: no further slice starts, a running slice finishes, then the file is
  // closed and opened in the text editor (when openFile). Clears the predictions satellite in every
  // case. The file's path, or empty when no run existed.
  QString stop(bool openFile);
  bool isRunning() const;
  // One slice of the run (on the predictions queue); the second station was fixed at the start.
  void predictionsTask();

  QDateTime loopDate() const;
  QString predictionsFilePath() const;
  const VFORecord& predictionsVFO() const { return predictionsVFO_; }

  // Opens a finished file; empty: the desktop's text editor.
  std::function<void(const QString& path)> openFile;

 private:
  AppShell& shell_;
  PredictionsClock& clock_;
  SecondObserverListener& secondObserver_;
  const Locations* locations_ = nullptr;
  mutable std::mutex mutex_;  // the second observer and the run's path
  std::optional<Location> secondaryLocation_;
  std::atomic<bool> useSecondLocation_{false};
  std::atomic<bool> showCityOtherObserver_{false};
  std::atomic<int> otherObserverIndex_{0};

  // The run: created on the main queue, used only on the predictions queue while the timer lives.
  std::unique_ptr<PredictionsRun> run_;
  SatellitePtr runSat_;
  std::FILE* predictionsFile_ = nullptr;
  QString predictionsFilePath_;
  bool writeFailureLogged_ = false;
  VFORecord predictionsVFO_;
  // Shared with the picker updates still queued on the main queue.
  std::shared_ptr<std::atomic<qint64>> loopMSecs_ = std::make_shared<std::atomic<qint64>>(0);
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
  std::shared_ptr<RepeatingTimer> zm_predictions_timer;
};

}  // namespace zm
