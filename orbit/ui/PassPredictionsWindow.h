#pragma once
// The pass-predictions window: the satellite, the start date with its time zone, the second
// station, Calculate and Stop. Its actions drive the PredictionsController.

#include <QDateTime>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;

namespace zm {

class AppShell;
class Locations;
class PredictionsController;

class PassPredictionsWindow : public QWidget {
  Q_OBJECT
 public:
  PassPredictionsWindow(AppShell& shell, PredictionsController& predictions, QWidget* parent = nullptr);

  // Test double for the save panel: gets the proposed name, answers the chosen path (empty: cancel).
  using SavePanelResponder = std::function<QString(const QString& proposedName)>;
  static void setSavePanelResponder(SavePanelResponder responder);

  void setLocations(const Locations* locations) { locations_ = locations; }

  void predictWin_activate();
  void setPredictionsClock(const QDateTime& date);
  // The run's progress: the date picker shows the date the run has reached.
  void clockShown(const QDateTime& loopDate);
  void predictWin_satellitePopupChanged();
  void predictWinPrefsChanged();
  void predictWin_calculate();
  void predictWin_stop();

  QComboBox* _predictWinSatellitesPopup = nullptr;
  QDateTimeEdit* predictWin_date = nullptr;
  QLabel* predictWin_satellite = nullptr;
  QPushButton* pWin_calculateButton = nullptr;
  QPushButton* stopButton = nullptr;
  QComboBox* _secondLocationPopUp = nullptr;
  QCheckBox* _useSecondLocation = nullptr;

  std::function<void()> beep;

 protected:
  // The title bar's close button ends a run as Stop does: the file is closed and opened.
  void closeEvent(QCloseEvent* event) override;

 private:
  void startRun(const QString& path);
  void fillLocations();

  AppShell& shell_;
  PredictionsController& predictions_;
  const Locations* locations_ = nullptr;
  bool filling_ = false;
};

}  // namespace zm
