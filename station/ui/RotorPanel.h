#pragma once
// The rotor tab: target and read-back positions, the manual switch and sliders, the manual flip, the
// stop and park controls, the pass texts (altitude, velocity, range, maximum elevation, flip state),
// the error count, the satellite's name, the connect switch and the activity light.

#include "station/control/StationController.h"

#include <QWidget>

#include <climits>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

namespace zm::ui {
class DoubleSlider;
}

namespace zm {

struct SiteRec;

// What updateRotorPanel: shows, computed without widgets.
struct RotorPanelState {
  QString azimuthCalculated, elevationCalculated, azimuthReported, elevationReported;  // "%0.2f"
  QString compassTitle;               // the satellite's name, " ⇋" when flipped
  int markerAzimuth = INT_MAX;        // 2147483647: no rotor marker
  int markerElevation = 0;
  bool moveSliders = false;           // not in manual mode
  int azimuthSlider = 0, elevationSlider = 0;
  bool parkEnabled = false;
};
RotorPanelState rotorPanelState(const QString& satName, const SiteRec& site, bool flipped, bool readBackActive);

// The once-a-second texts (rotorTask); the satellite texts stay empty without a main satellite.
struct RotorTaskTexts {
  QString errors;
  bool hasSatellite = false;
  QString altitude, velocity, maxElevation, range, flipped;
};
RotorTaskTexts rotorTaskTexts(const SatelliteObject* sat, const SiteRec& site, bool flipped, int rotorErrors);

class RotorPanel : public QWidget {
 public:
  explicit RotorPanel(QWidget* parent = nullptr);

  void showState(const RotorPanelState& state);
  void setLight(StationLight light);
  void setConnected(bool on, const QString& toolTip);
  void showTaskTexts(const RotorTaskTexts& texts);
  void displaySatName(SatelliteObject* sat);

  // Controller operations (attachRotorPanel wires them).
  void rotorTask();            // the once-a-second texts
  void az_el_Moved();
  void manualFlipChanged();
  void parkChanged();
  // The stored switches (manual, park) into the boxes.
  void setUIStateFromPrefs();

  QLabel* azimuthCalculated() const { return azCalc_; }
  QLabel* elevationCalculated() const { return elCalc_; }
  QLabel* azimuthReported() const { return azRead_; }
  QLabel* elevationReported() const { return elRead_; }
  // Compass dials, 0..360 clockwise from the top: the azimuth with north up; the elevation with the
  // horizon at 270 (left), the zenith at 0 (top) and the opposite horizon at 90 (right).
  ui::DoubleSlider* azimuthSlider() const { return azDial_; }
  ui::DoubleSlider* elevationSlider() const { return elDial_; }
  QPushButton* parkNowButton() const { return parkNow_; }
  QCheckBox* connectBox() const { return connect_; }
  QCheckBox* manualBox() const { return manual_; }
  QCheckBox* parkBox() const { return park_; }
  QPushButton* stopButton() const { return stop_; }
  QPushButton* flipButton() const { return flip_; }
  QLabel* maxElevation() const { return maxElevation_; }
  QLabel* altitude() const { return altitude_; }
  QLabel* velocity() const { return velocity_; }
  QLabel* range() const { return range_; }
  QLabel* flippedText() const { return flippedText_; }
  QLabel* rotorErrorTotal() const { return errorTotal_; }
  QLabel* satName() const { return satName_; }
  QTimer* taskTimer() const { return taskTimer_; }
  // Menu commands for the main window's menus: connect/disconnect (rotorChanged:) and park now.
  QAction* rotorMenuItem() const { return rotorMenuItem_; }
  QAction* parkMenuItem() const { return parkMenuItem_; }
  QLabel* light() const { return light_; }

 private:
  friend void attachRotorPanel(StationController& station, RotorPanel& panel);
  StationController* station_ = nullptr;
  QLabel* azCalc_;
  QLabel* elCalc_;
  QLabel* azRead_;
  QLabel* elRead_;
  ui::DoubleSlider* azDial_;
  ui::DoubleSlider* elDial_;
  QPushButton* parkNow_;
  QCheckBox* connect_;
  QLabel* light_;
  QCheckBox* manual_;
  QCheckBox* park_;
  QPushButton* stop_;
  QPushButton* flip_;
  QLabel* maxElevation_;
  QLabel* altitude_;
  QLabel* velocity_;
  QLabel* range_;
  QLabel* flippedText_;
  QLabel* errorTotal_;
  QLabel* satName_;
  QTimer* taskTimer_;
  QAction* rotorMenuItem_;
  QAction* parkMenuItem_;
};

// Takes the stored settings into the panel, wires its controls (connect, manual switch and sliders,
// manual flip, stop, park, park now) to the controller and starts the once-a-second texts; what the
// controller shows reaches the panel once it is placed in the station's views (StationPanelViews).
// The satellite's name comes from the composition, after the main window's.
void attachRotorPanel(StationController& station, RotorPanel& panel);

}  // namespace zm
