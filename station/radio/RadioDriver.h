#pragma once
// The generic layer of the serial radios: the serial tuning call with its checks, rounding and
// send-on-change rule in front of every model body, the squelch and dial reads by driver, the
// start and closing command sequences, and the dial take-over. Runs on the radio queue.

#include "station/radio/RadioDriverState.h"
#include "station/radio/RadioLink.h"
#include "station/radio/VFORecord.h"

#include <optional>

namespace zm {

class ChannelObject;

// Integer Hz of a frequency as the model's frame rounds it: drivers with 10 Hz resolution truncate
// to whole Hz and round the last digit (0-4 down, 5-9 up), the others round to the nearest Hz
// (halves away from zero). nullopt when the value is not finite or lies outside 0..maxHz.
std::optional<long long> radioFrequencyHz(int radioDriver, double mhz);

// The serial tuning call: checks the port and the frequencies, applies the send-on-change rule and
// runs the model body. True on success (also when nothing needed sending).
bool setRadioVFO(RadioLink& link, RadioDriverState& state, const RadioTuning& tuning);

// One squelch read: true while the squelch is closed, the raw S-meter value in vfo.signalStrength.
// nullopt for a driver without a squelch read.
std::optional<bool> radioSquelchRead(int radioDriver, RadioLink& link, VFORecord& vfo, int civ,
                                     bool icomEcho, RadioDriverState& state);

// The radio's current downlink in Hz; nullopt for a driver without a dial read or a failed read.
std::optional<long long> radioReadDownlink(int radioDriver, RadioLink& link, int civ, bool icomEcho,
                                           RadioDriverState& state);

// Model start-up commands after the port opened, and closing commands before it closes.
void startRadioDriverCommands(int radioDriver, RadioLink& link, RadioDriverState& state, int civ);
void stopRadioDriverCommands(int radioDriver, RadioLink& link, RadioDriverState& state, int civ);

// Takes a turn of the receiver's dial over into the channel's offsets. readHz is the radio's
// downlink, expectedMHz the downlink last sent. A move counts when threshold <= |diff| < 0.01 MHz
// (a larger jump is a band or channel change); with the beacon the beacon offset follows, else the
// downlink offset, and with the VFO lock the uplink offset too (opposite for an inverting channel).
bool takeOverDialChange(int radioDriver, long long readHz, double expectedMHz, ChannelObject& channel,
                        bool listenForBeacon, bool vfoLocked, bool inverting, double* diffMHz = nullptr);

// One more failed tuning or poll. errorsSoFar is the count of consecutive errors before this one;
// the first two are silent without debug, and the 16th in a row closes the radio port.
struct RadioErrorStep {
  int count;        // the new count to store
  bool log;         // write the error line
  bool closePort;   // switch the radio off and close its port
};
RadioErrorStep radioErrorStep(int errorsSoFar, bool debug);

}  // namespace zm
