#pragma once
// The station's windows as the controller's views: the radio tab (light, meter, rate, switch, the
// satellite's tuning and the controls the shell moves), the rotor tab (light, switch, the satellite
// and the rotor's read-back), the bearing window's compass (the same update and the moon), the beep,
// and the radio page's hot-plug watch. The composition places each window as it builds it; a window
// not placed yet, or destroyed, shows nothing.

#include "station/control/StationViews.h"

#include <QPointer>

#include <mutex>

namespace zm {

class BWCompassView;
class BearingPanel;
class RadioPreferences;
class RotorPanel;
class StationController;
class VFOPanel;
struct StationPreferencePages;

class StationPanelViews final : public StationViews {
 public:
  explicit StationPanelViews(StationController& station) : station_(station) {}

  // Main thread.
  void placePreferences(const StationPreferencePages& pages);
  void placePanels(VFOPanel* vfo, RotorPanel* rotor);
  void placeBearing(BearingPanel* bearing);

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
  struct Windows {
    QPointer<VFOPanel> vfo;
    QPointer<RotorPanel> rotor;
    QPointer<BWCompassView> compass;
    QPointer<RadioPreferences> radioPage;
  };
  // The windows as placed; the radio tab's controls are asked from any queue.
  Windows windows() const;

  StationController& station_;
  mutable std::mutex mutex_;
  Windows windows_;
};

}  // namespace zm
