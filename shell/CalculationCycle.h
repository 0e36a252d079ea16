#pragma once
// The two calculation tasks: the satellite task computes the main satellite on every tick of the
// satellite timer and one other tracked satellite after it, and refreshes the Track List, the pass
// chart and the map's status text at most once a second; the sun task computes the Sun and the Moon.
// Each runs its work on its own serial calculation queue; a new cycle is not queued while one is
// still waiting there, so a slow queue never piles up work.

#include "shell/ShellContext.h"
#include "shell/ports/CataloguePort.h"
#include "shell/ports/MapsPort.h"
#include "shell/ports/StatusDisplayPort.h"
#include "platform/dispatch/Executor.h"

#include <atomic>
#include <functional>

namespace zm {

inline constexpr double kMainLookAheadDays = 1.6666666666666667;
inline constexpr double kCycledLookAheadDays = 1.0;
inline constexpr double kSunMoonTrackedLookAheadDays = 0.6666666666666666;
inline constexpr double kSunMoonLookAheadDays = 0.25;

class CalculationCycle {
 public:
  CalculationCycle(ShellContext& context, StatusDisplayPort& status, CataloguePort& catalogue, MapsPort& maps,
                   Executor& satCalculationsQueue, Executor& sunCalculationsQueue);

  // satCalcTask: throttle YES from the satellite timer, NO from the time slider.
  void satCalcTask(bool throttle);
  // sunCalcTask: withMoon NO for the first call after launch, YES afterwards.
  void sunCalcTask(bool withMoon);
  // getNextCycleSat: the next tracked satellite to compute, or null.
  SatellitePtr getNextCycleSat();

  // The map's status text for the main satellite (null: "Sat?").
  static QString statusText(const SatelliteObject* sat, double overHorizonDegrees);

  // Cycles run and cycles dropped because one was still waiting (for tests and the benchmark).
  long cyclesRun() const { return cyclesRun_; }
  long cyclesCoalesced() const { return cyclesCoalesced_; }

 private:
  void satelliteCycle();
  void sunCycle();
  void refresh(const SatellitePtr& main);

  ShellContext& context_;
  StatusDisplayPort& status_;
  CataloguePort& catalogue_;
  MapsPort& maps_;
  Executor& satQueue_;
  Executor& sunQueue_;

  std::atomic<bool> cyclePending_{false};
  std::atomic<bool> forceRefresh_{false};
  std::atomic<bool> sunPending_{false};
  std::atomic<bool> moonWanted_{false};
  std::atomic<long> cyclesRun_{0};
  std::atomic<long> cyclesCoalesced_{0};
  // Satellite calculations queue only.
  int cycleSatIndex_ = 0;
  double lastTableUpdate_ = -1e300;  // wall seconds
};

}  // namespace zm
