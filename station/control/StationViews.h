#pragma once
// What the station controller shows: the radio and rotor tabs' lights, switches, meter and rate, the
// satellite on both tabs, the bearing compass, the beep, the radio tab's controls the shell moves, and
// the stop of the serial-device hot-plug watch at quit. The controller calls these directly; the
// composition hands over whoever shows them (nothing is shown before the windows are placed).
//
// Threads: the lights, the meter, the rate, the switches, the compass and the tabs' updates come on
// the main queue; the radio tab's three controls may come from any queue and show on the main queue;
// the hot-plug stop is the quit's last call.

#include "orbit/model/SatelliteObject.h"
#include "station/control/ActivityLight.h"

#include <QString>

namespace zm {

class StationViews {
 public:
  virtual ~StationViews() = default;

  virtual void radioLight(StationLight light) = 0;
  virtual void rotorLight(StationLight light) = 0;
  virtual void sMeter(int value) = 0;  // 0..20
  virtual void updateRate(const QString& text) = 0;
  virtual void radioSwitch(bool on, const QString& toolTip) = 0;
  virtual void rotorSwitch(bool on, const QString& toolTip) = 0;
  virtual void compass(double az, double el, double distance, const QString& title) = 0;
  virtual void beep() = 0;
  virtual void vfoPanel(SatelliteObject& sat) = 0;    // updateVFOPanel:
  virtual void rotorPanel(SatelliteObject& sat) = 0;  // updateRotorPanel:
  // The rotor panel and the compass with the moon as the target (azimuth, elevation in degrees with
  // the site's offsets, range in km).
  virtual void moonRotorPanel(double az, double el, double range) = 0;

  // The radio tab's controls the shell moves.
  virtual void resetVFOSlider() = 0;
  virtual void showRadioErrors(int errors) = 0;
  virtual void turnBeaconSwitchOff() = 0;
  // The preferences' serial-device hot-plug watch stops.
  virtual void stopSerialNotifications() = 0;
};

}  // namespace zm
