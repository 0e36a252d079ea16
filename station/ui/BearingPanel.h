#pragma once
// The floating bearing window: the compass with the target's bearing (the main satellite, the moon,
// or a clicked bearing) and the rotor's reported bearing. A click on the compass parks the rotor at
// that bearing. The window hides while the program is in the background unless it floats.

#include <QWidget>

class QCheckBox;
class QLabel;

namespace zm {

class BWCompassView;
class Defaults;
class RotorPreferences;
class StationController;

class BearingPanel : public QWidget {
 public:
  explicit BearingPanel(Defaults& defaults, QWidget* parent = nullptr);

  // openBearingHUD: shows the window in front and stores "bearing_panel_visible".
  void openBearingHUD();
  // floatingBeaingDisplayChanged: stores "float_bearing_display".
  void floatingBearingDisplayChanged(bool floating);
  // The program went to the background or came back.
  void applicationActive(bool active);
  // Set while the program quits, so that the closing window keeps "bearing_panel_visible".
  void setQuitting(bool quitting) { quitting_ = quitting; }

  BWCompassView* compass() const { return compass_; }
  QCheckBox* floatingBearingCheckBox() const { return floating_; }
  QLabel* compassText() const { return compassText_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  Defaults& defaults_;
  BWCompassView* compass_;
  QLabel* compassText_;
  QCheckBox* floating_;
  bool quitting_ = false;
  bool hiddenInBackground_ = false;
};

// The compass's distances in the station's units; a click writes the park azimuth on the rotor page
// and parks. The rotor panel's update and the moon messages reach the compass once the window is
// placed in the station's views (StationPanelViews).
void attachBearingPanel(StationController& station, BearingPanel& panel, RotorPreferences* rotorPage);

}  // namespace zm
