/*
 * Keeps one memory slot per driver and tells the model bodies, through TuneCall, whether the
 * uplink throttle has run out.
 */
#include "station/radio/RadioDriverState.h"

#include <chrono>

namespace zm {

RadioDriverState::RadioDriverState(std::function<double()> clock) : clock_(std::move(clock)) {
  if (!clock_) {
    clock_ = [] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
  }
}

RadioModelMemory& RadioDriverState::model(int driver) {
  // An unknown number falls back to slot 0 rather than indexing outside the array.
  if (driver < 0 || driver >= kRadioDriverCount) driver = 0;
  return models_[size_t(driver)];
}

RadioDriverState& radioDriverState() {
  static RadioDriverState state;
  return state;
}

bool TuneCall::uplinkDue() {
  const RadioModelMemory& m = memory();
  if (tuning.changed || !m.lastUplinkTime) return true;
  // Strictly greater: with a 2 s filter, exactly 2 s is still too early.
  return state.now() - *m.lastUplinkTime > tuning.uplinkFilter;
}

void TuneCall::renewUplinkTime() { memory().lastUplinkTime = state.now(); }

}  // namespace zm
