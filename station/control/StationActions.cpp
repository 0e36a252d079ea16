// Preference and panel actions that reach the controller: limited fields and manual pointing.

#include "station/control/StationInternals.h"

namespace zm {

using namespace station_detail;

// Limits two timing preferences, storing the value used in the site record and the defaults, and
// turns the manual sliders into rotor targets sent through rotorReport or moveOnRotorQueue.
double StationController::uplinkFilterChanged(double seconds) {
  // 75 becomes 60 and beeps. NaN becomes 0 and beeps too, since NaN differs from every number.
  const double used = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 60.0) : 0.0;
  if (used != seconds) views_.beep();
  shell_.state.getSiteRec().uplinkFilter = used;
  shell_.app.defaults().setValue("uplink_delay", used);
  return used;
}

double StationController::rotorPassAdvanceChanged(double seconds) {
  const double used = std::isfinite(seconds) ? std::clamp(seconds, -60.0, 60.0) : 0.0;
  if (used != seconds) views_.beep();
  shell_.state.getSiteRec().rotorPassAdvance = used;
  shell_.app.defaults().setValue("rotorPassAdvance", static_cast<float>(used));
  return used;
}

void StationController::az_el_Moved(bool manual, int azimuthSlider, int elevationSlider) {
  SiteRec& site = shell_.state.getSiteRec();
  // Stored before updateRotors is called below, which would return without moving while this flag
  // is still set.
  site.rotor_manual = manual;
  shell_.app.defaults().setValue("rotor_manual", manual);
  const SatellitePtr sat = shell_.state.mainSatObj();
  if (!manual) {
    if (sat) updateRotors(*sat, shell_.state.rotorDebug());
    return;
  }
  site.rotor_az = azimuthSlider;
  // A slider value of 180 lies in the dead range, so it beeps and the target elevation becomes 0.
  const std::optional<double> el = rotorElevationForSlider(elevationSlider);
  if (!el) views_.beep();
  site.rotor_el = el.value_or(0.0);
  if (!site.rotor_enabled) return;
  if (rotorDriver_ == kRotorDriverUdp)
    rotorReport(site.rotor_az, site.rotor_el, true, sat ? sat->name() : QString());
  else if (rotorDriverStarted_)
    moveOnRotorQueue(site.rotor_az, site.rotor_el, true, "az_el_Moved:SendAzElFiltered");
}

}  // namespace zm
