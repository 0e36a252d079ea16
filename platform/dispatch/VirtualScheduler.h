#pragma once
// Virtual time for tests: nothing fires until advance() moves the clock, and then every firing
// falls due in time order and runs to completion before the clock moves on.

#include "platform/dispatch/Scheduler.h"

#include <map>
#include <mutex>
#include <vector>

namespace zm {

class VirtualScheduler final : public Scheduler {
 public:
  explicit VirtualScheduler(double wallStart = 1798761600.0 /* 2027-01-01 00:00 UTC */);
  ~VirtualScheduler() override;

  std::shared_ptr<RepeatingTimer> makeTimer(Executor& executor, uint64_t intervalNs, uint64_t leewayNs,
                                            Task handler) override;
  void after(Executor& executor, double seconds, Task task) override;
  double monotonicNow() const override;
  double wallNow() const override;

  // Moves the clock forward, running every firing that falls due on the way (and waiting for each).
  void advance(double seconds);
  // Runs what is due at the current time (firings at once after creation).
  void runDue() { advance(0); }
  void setWallStart(double wallStart);

  // Called by timers.
  void schedule(double due, std::weak_ptr<RepeatingTimer> timer);
  void unscheduleAll(const RepeatingTimer* timer);

 private:
  struct Event {
    std::weak_ptr<RepeatingTimer> timer;  // a timer firing, or
    std::shared_ptr<ExecutorLink> link;   // a one-shot task, dropped when its executor has gone
    Executor* executor = nullptr;
    Task task;
    const RepeatingTimer* timerKey = nullptr;
  };
  static void settle(Executor& executor);

  mutable std::mutex mutex_;
  std::multimap<double, Event> events_;
  double now_ = 0;
  double wallStart_;
};

}  // namespace zm
