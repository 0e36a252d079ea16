#pragma once
// What the radio drivers remember between tuning calls (for the life of the program, shared by
// all satellites), and the arguments of one serial tuning call. Used on the radio queue only,
// except lastDownLinkSentMHz which the poll reads.

#include "station/radio/RadioLink.h"
#include "station/radio/RadioModels.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace zm {

// One serial tuning call (the controller's setRadioVFO:... arguments, plus the two site settings
// the CI-V bodies consult).
struct RadioTuning {
  QString satName;        // empty between passes
  int radioDriver = 0;
  int civ = 0;            // CI-V address
  double up = 0;          // MHz
  double down = 0;        // MHz
  int modeInt = 0;        // mode kind, -1 for the beacon
  QString modeStr;
  int tone = 0;           // indices of the model's tone table, 0 for none
  int ctone = 0;
  double toneD = 0;       // Hz, for the log
  double ctoneD = 0;
  bool changed = false;   // send every mode, tone and frequency command
  double uplinkFilter = 0;  // uplink throttle, seconds
  bool debug = false;
  bool checkTX = true;    // CI-V: leave the frequencies alone while the radio transmits
  bool icomEcho = false;  // CI-V: the bus echoes every command
};

struct RadioModelMemory {
  bool sent = false;          // a pair has been stored
  long long upHz = 0;         // last-sent pair
  long long downHz = 0;
  std::optional<double> lastUplinkTime;  // uplink throttle (clock seconds)
  bool bandsExchanged = false;           // two-band CI-V radios: main and sub swapped
};

class RadioDriverState {
 public:
  // clock: seconds of a monotonic clock; the default is the system's monotonic clock.
  explicit RadioDriverState(std::function<double()> clock = {});

  double now() const { return clock_(); }
  RadioModelMemory& model(int driver);

  // The downlink last handed to the serial tuning call; the dial read-back compares against it.
  std::atomic<double> lastDownLinkSentMHz{0.0};
  // FT-847: the radio is in satellite mode.
  int ft847SatMode = 0;

 private:
  std::function<double()> clock_;
  std::array<RadioModelMemory, kRadioDriverCount> models_{};
};

// The process-wide state of the radio queue.
RadioDriverState& radioDriverState();

// Everything a model body needs: the port, the memory, the call and its frequencies in whole Hz.
struct TuneCall {
  RadioLink& link;
  RadioDriverState& state;
  const RadioTuning& tuning;
  long long upHz;
  long long downHz;

  int kind() const { return tuning.modeInt; }
  bool changed() const { return tuning.changed; }
  RadioModelMemory& memory() { return state.model(tuning.radioDriver); }
  // The uplink may go out now: changed, never sent, or more than uplinkFilter seconds since the
  // last one. Renewing the time is the caller's business (renewUplinkTime).
  bool uplinkDue();
  void renewUplinkTime();
};

}  // namespace zm
