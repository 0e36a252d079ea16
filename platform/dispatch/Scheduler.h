#pragma once
// Where timers and delayed tasks get their time from: the real clock (CLOCK_BOOTTIME, so that
// system sleep counts) in the programs, or a virtual clock that tests advance by hand.

#include "platform/dispatch/Executor.h"
#include "platform/dispatch/RepeatingTimer.h"

#include <cstdint>
#include <memory>

namespace zm {

class Scheduler {
 public:
  virtual ~Scheduler() = default;

  // A running repeating timer on the executor; nullptr when none could be made.
  virtual std::shared_ptr<RepeatingTimer> makeTimer(Executor& executor, uint64_t intervalNs,
                                                    uint64_t leewayNs, Task handler) = 0;
  // Posts the task to the executor after the delay.
  virtual void after(Executor& executor, double seconds, Task task) = 0;

  // Seconds on a clock that counts system sleep (arbitrary origin).
  virtual double monotonicNow() const = 0;
  // Seconds since 1970-01-01 UTC.
  virtual double wallNow() const = 0;
};

// The scheduler in force: the real one unless a test installed another.
Scheduler& scheduler();
Scheduler& realScheduler();
// Installs a scheduler (nullptr restores the real one). The caller keeps it alive while installed.
void setScheduler(Scheduler* scheduler);

}  // namespace zm
