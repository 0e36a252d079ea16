#pragma once
// The concurrency conventions every periodic task follows: locks taken with a 0.5 s deadline,
// strict repeating timers, and debug warnings for work on the wrong kind of thread.

#include "platform/dispatch.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace zm {

// A non-reentrant lock whose acquire can give up at a deadline.
using Lock = std::timed_mutex;
using LockTime = std::chrono::system_clock::time_point;

// Takes the lock within the wait, silently; true when obtained. Every timed acquire goes through
// here (or timedLock) so that a thread checker sees it.
bool acquireWithin(Lock& lock, std::chrono::milliseconds wait);

// Takes the lock within 0.5 s. Returns the time it was obtained (the caller then holds the lock and
// unlocks it when done), or nothing after logging why. The labels only serve the log.
std::optional<LockTime> timedLock(Lock* lock, const QString& callerLabel, const QString& lockLabel);

// Creates, arms and starts a strict repeating timer; the first run comes at once. Interval and leeway
// in nanoseconds. nullptr when no timer could be made. The caller keeps the timer and cancels it.
std::shared_ptr<RepeatingTimer> bw_create_dispatch_timer(uint64_t interval, uint64_t leeway, Executor& queue,
                                                         Task handler);

// Logs the call stack when called off the main thread.
void threadCheckWarning();
// Logs the call stack when called on the main thread.
void threadMainWarning();

// Releases a lock obtained with timedLock when the scope ends.
class TimedLockGuard {
 public:
  TimedLockGuard(Lock* lock, const QString& callerLabel, const QString& lockLabel)
      : lock_(lock), time_(timedLock(lock, callerLabel, lockLabel)) {}
  ~TimedLockGuard() {
    if (time_) lock_->unlock();
  }
  TimedLockGuard(const TimedLockGuard&) = delete;
  TimedLockGuard& operator=(const TimedLockGuard&) = delete;
  explicit operator bool() const { return time_.has_value(); }
  const std::optional<LockTime>& time() const { return time_; }

 private:
  Lock* lock_;
  std::optional<LockTime> time_;
};

}  // namespace zm
