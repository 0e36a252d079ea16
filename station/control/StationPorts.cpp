/*
 * Adapts the shell's radio and rotor interfaces to one StationController by forwarding. Both ports
 * hold only a reference to the station, so it must outlive them. Tuning, polling, error and rotor
 * calls enter the controller; the slider, the error count, the beacon switch and the hot-plug stop
 * go through its views; frequencies and tweaks use free functions fed with the shell's state or
 * defaults. No port queues anything itself, so a call runs on the caller's thread until the
 * controller posts it elsewhere.
 */
#include "station/control/StationPorts.h"

#include "station/control/StationInternals.h"

namespace zm {

void StationRadioPort::calculateFrequencies(SatelliteObject& sat, VFORecord& vfo) {
  // The zm:: prefix is needed because the member of the same name hides the free function. The
  // null argument declines the rule's name, and with no selected channel vfo keeps its earlier
  // values.
  zm::calculateFrequencies(sat, station_.shell().state.getSiteRec(), vfo, nullptr);
}

void StationRadioPort::updateVFO(SatelliteObject& sat, bool changed) { station_.updateVFO(sat, changed); }

void StationRadioPort::updateVFOPanel(SatelliteObject& sat) { station_.updateVFOPanel(sat); }

void StationRadioPort::radioPollingWork(bool visible, int radioDriver, bool debug) {
  // The main satellite is looked up at the time of the call, and the controller's delayed poll
  // then keeps that one, even if the selection changes before it runs.
  station_.radioPollingWork(station_.shell().state.mainSatObj(), visible, radioDriver, debug);
}

void StationRadioPort::radioUpdateStats(bool reset) { station_.radioUpdateStats(reset); }

void StationRadioPort::drainRadioSerialQueue(bool on) { station_.setDrainRadioSerialQueue(on); }

bool StationRadioPort::betweenPassesEnabled() { return station_.betweenPassesEnabled(); }

void StationRadioPort::loadTweaksForSat(SatelliteObject& sat) { zm::loadTweaksForSat(sat, station_.shell().defaults); }

void StationRadioPort::saveTweaksForSat(SatelliteObject& sat) { zm::saveTweaksForSat(sat, station_.shell().defaults); }

void StationRadioPort::resetVFOSlider() { station_.views().resetVFOSlider(); }

void StationRadioPort::showRadioErrors(int errors) { station_.views().showRadioErrors(errors); }

void StationRadioPort::turnBeaconSwitchOff() { station_.views().turnBeaconSwitchOff(); }

int StationRadioPort::radioPortFileDescriptor() { return station_.radioPortFileDescriptor(); }

void StationRadioPort::bwsdrVFO(double up, double down, int mode, double tone, double ctone, bool changed) {
  station_.bwsdrVFO(up, down, mode, tone, ctone, changed);
}

void StationRadioPort::broadcastVFO(double up, double down, int mode, double tone, double ctone) {
  station_.broadcastVFO(up, down, mode, tone, ctone);
}

void StationRadioPort::radioError(const QString& where) {
  // errno is copied first because later calls, logging included, may overwrite it before the
  // controller reports it.
  const int err = errno;
  station_.radioError(where, err);
}

void StationRadioPort::flashRadioBulbGreen() { station_.flashRadioBulb(StationLight::green); }

void StationRadioPort::stopRadioDriver(int radioDriver, bool debug) { station_.stopRadioDriver(radioDriver, debug); }

void StationRadioPort::stopSerialNotifications() { station_.views().stopSerialNotifications(); }

void StationRotorPort::updateRotors(SatelliteObject& sat, bool debug) { station_.updateRotors(sat, debug); }

void StationRotorPort::updateRotorPanel(SatelliteObject& sat) { station_.updateRotorPanel(sat); }
void StationRotorPort::updateMoonRotorPanel() { station_.updateMoonRotorPanel(); }

void StationRotorPort::parkRotorTask(bool evenIfSatIsVisible) { station_.parkRotorTask(evenIfSatIsVisible); }

void StationRotorPort::prepRotorTask() { station_.prepRotorTask(); }

int StationRotorPort::rotorDriver() { return station_.rotorDriver(); }

int StationRotorPort::rotorPortFileDescriptor() { return station_.rotorPortFileDescriptor(); }

void StationRotorPort::closeRotorPorts(int rotorDriver, bool debug) {
  station_.closeRotorsForShutDown(rotorDriver, debug);
}

}  // namespace zm
