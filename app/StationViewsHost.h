#pragma once
// Where the station controller shows what it does: built before the controller (which comes before
// the windows), it forwards to the station's windows once the composition places them, and does
// nothing before that or once the composition forgets them at shut-down, before they are destroyed.

#include "station/control/StationViews.h"

#include <atomic>

namespace zm {

class StationViewsHost final : public StationViews {
 public:
  // The views, or nullptr to forget them (main thread).
  void place(StationViews* views) { views_ = views; }
  StationViews* placed() const { return views_; }

  void radioLight(StationLight light) override;
  void rotorLight(StationLight light) override;
  void sMeter(int value) override;
  void updateRate(const QString& text) override;
  void radioSwitch(bool on, const QString& toolTip) override;
  void rotorSwitch(bool on, const QString& toolTip) override;
  void compass(double az, double el, double distance, const QString& title) override;
  void beep() override;
  void vfoPanel(SatelliteObject& sat) override;
  void rotorPanel(SatelliteObject& sat) override;
  void moonRotorPanel(double az, double el, double range) override;
  void resetVFOSlider() override;
  void showRadioErrors(int errors) override;
  void turnBeaconSwitchOff() override;
  void stopSerialNotifications() override;

 private:
  std::atomic<StationViews*> views_{nullptr};
};

}  // namespace zm
