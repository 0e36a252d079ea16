#pragma once
// What the shell asks of the radio: the tuning cycle (frequencies, tuning, polling and its rate), the
// per-satellite offsets, the radio tab's controls the shell moves, the "OnExit" hand-over and the
// radio's close at quit. The station provides it; every call may come from any queue unless noted.

#include "orbit/model/SatelliteObject.h"
#include "station/radio/VFORecord.h"

#include <QString>

namespace zm {

class RadioPort {
 public:
  virtual ~RadioPort() = default;

  // Tuning cycle.
  virtual void calculateFrequencies(SatelliteObject& sat, VFORecord& vfo) = 0;
  virtual void updateVFO(SatelliteObject& sat, bool changed) = 0;
  // The radio tab shows the satellite's tuning.
  virtual void updateVFOPanel(SatelliteObject& sat) = 0;
  // The poll of the main satellite's radio (dial read-back, squelch, S-meter).
  virtual void radioPollingWork(bool visible, int radioDriver, bool debug) = 0;
  virtual void radioUpdateStats(bool reset) = 0;
  // Radio commands still queued are dropped while on (a channel change).
  virtual void drainRadioSerialQueue(bool on) = 0;
  // Whether the radio parks on the "BetweenPasses" channel while no pass is up.
  virtual bool betweenPassesEnabled() = 0;

  // The satellite's stored offsets.
  virtual void loadTweaksForSat(SatelliteObject& sat) = 0;
  virtual void saveTweaksForSat(SatelliteObject& sat) = 0;

  // The radio tab's controls (shown on the main queue).
  virtual void resetVFOSlider() = 0;  // the spring-back slider to 0
  virtual void showRadioErrors(int errors) = 0;
  virtual void turnBeaconSwitchOff() = 0;  // the beacon switch and its setting

  // The quit: the "OnExit" channel handed to the SDR program or the UDP radio (up, down in MHz,
  // mode kind, tone, ctone), a serial tuning's outcome, the radio's close (on the radio queue) and
  // the serial-device hot-plug notifications stopped (the last call before the process ends).
  // The descriptor is -1 when closed, 9932 for a radio reached over the network.
  virtual int radioPortFileDescriptor() = 0;
  virtual void bwsdrVFO(double up, double down, int mode, double tone, double ctone, bool changed) = 0;
  virtual void broadcastVFO(double up, double down, int mode, double tone, double ctone) = 0;
  virtual void radioError(const QString& where) = 0;  // the errno of the failing call is still set
  virtual void flashRadioBulbGreen() = 0;
  virtual void stopRadioDriver(int radioDriver, bool debug) = 0;
  virtual void stopSerialNotifications() = 0;
};

}  // namespace zm
