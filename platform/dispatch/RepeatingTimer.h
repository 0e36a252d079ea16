#pragma once
// A strict repeating timer: first firing at once, then one every interval. Runs of one timer never
// overlap; firings that fall due while the handler runs merge into a single further run.

#include "platform/dispatch/Executor.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace zm {

class RepeatingTimer : public std::enable_shared_from_this<RepeatingTimer> {
 public:
  virtual ~RepeatingTimer() = default;

  // Stops the timer. No run starts after cancel() returns; a run in progress finishes.
  // Safe to call from inside the handler.
  void cancel();
  bool isCancelled() const { return cancelled_.load(); }

  // Re-arms with a new interval (nanoseconds); the next firing comes at once.
  void setInterval(uint64_t intervalNs, uint64_t leewayNs);
  uint64_t interval() const { return intervalNs_.load(); }
  uint64_t leeway() const { return leewayNs_.load(); }

  Executor& executor() const { return executor_; }

  // Called by the scheduler when a firing falls due.
  void fire();

 protected:
  RepeatingTimer(Executor& executor, uint64_t intervalNs, uint64_t leewayNs, Task handler);
  virtual void rearm() = 0;       // start again from now with the current interval
  virtual void disarm() = 0;      // stop the scheduler's side

 private:
  void runOnce();

  Executor& executor_;
  std::shared_ptr<ExecutorLink> link_;  // posts stop reaching an executor that has gone
  std::atomic<uint64_t> intervalNs_;
  std::atomic<uint64_t> leewayNs_;
  Task handler_;
  std::atomic<bool> cancelled_{false};
  std::mutex stateMutex_;
  bool inFlight_ = false;
  bool pending_ = false;
};

}  // namespace zm
