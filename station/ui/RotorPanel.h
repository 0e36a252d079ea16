#pragma once
// The rotor tab: target and read-back positions, the manual sliders, the park controls, the
// connect switch and the activity light.

#include "station/StationController.h"

#include <QWidget>

#include <climits>

class QCheckBox;
class QDial;
class QLabel;
class QPushButton;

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

class RotorPanel : public QWidget {
 public:
  explicit RotorPanel(QWidget* parent = nullptr);

  void showState(const RotorPanelState& state);
  void setLight(StationLight light);
  void setConnected(bool on, const QString& toolTip);

  QLabel* azimuthCalculated() const { return azCalc_; }
  QLabel* elevationCalculated() const { return elCalc_; }
  QLabel* azimuthReported() const { return azRead_; }
  QLabel* elevationReported() const { return elRead_; }
  QDial* azimuthSlider() const { return azDial_; }
  QDial* elevationSlider() const { return elDial_; }
  QPushButton* parkNowButton() const { return parkNow_; }
  QCheckBox* connectBox() const { return connect_; }
  QLabel* light() const { return light_; }

 private:
  QLabel* azCalc_;
  QLabel* elCalc_;
  QLabel* azRead_;
  QLabel* elRead_;
  QDial* azDial_;
  QDial* elDial_;
  QPushButton* parkNow_;
  QCheckBox* connect_;
  QLabel* light_;
};

// Shows the station's rotor state on the panel and wires its controls (connect, manual sliders,
// park now) to the controller.
void attachRotorPanel(StationController& station, RotorPanel& panel);

}  // namespace zm
