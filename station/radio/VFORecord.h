#pragma once
// The record the station radio is tuned from: the frequencies to send, the nominal channel
// frequencies they came from, the Doppler shifts of the moment and the last squelch read-back.
// The tracking tick writes the shifts on the main queue and the radio queue reads them, so every
// field loads and stores whole. Frequencies in MHz.

#include "orbit/model/AtomicField.h"

#include <cstdint>

namespace zm {

struct VFORecord {
  Atomic<double> up;                  // uplink to set; 0 while the beacon rule applies
  Atomic<double> down;                // downlink to set
  Atomic<double> last_up;             // last handed to a rotor controller's built-in VFO
  Atomic<double> last_down;
  Atomic<double> uncorrected_up;      // the channel's catalogued uplink
  Atomic<double> uncorrected_down;
  Atomic<double> uncorrected_beacon;
  Atomic<double> dopplerBE;           // shift of the beacon
  Atomic<double> dopplerTX;           // shift of the uplink
  Atomic<double> dopplerRX;           // shift of the downlink
  Atomic<int32_t> signalStrength;     // raw S-meter units of the radio model
  Atomic<bool> squelched;             // squelch closed at the last poll
  Atomic<bool> inverting;             // the channel's transponder inverts
};

// Speed of light in km/s: a shift is the nominal frequency x satVelocity / this.
inline constexpr double kSpeedOfLightKmS = 299792.458;

inline double dopplerShift(double frequencyMhz, double satVelocityKmS) {
  return frequencyMhz * satVelocityKmS / kSpeedOfLightKmS;
}

}  // namespace zm
