#pragma once
// Locks and shared collections of the reference data. Every named lock is waited for at most a few
// seconds; collections read on other threads are immutable snapshots replaced whole.

#include "foundation/TimedLock.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace zm {

// How long the reference data waits for one of its named locks.
inline constexpr std::chrono::milliseconds kReferenceLockWait{5000};

// Takes the lock within the wait. ThreadSanitizer does not see the timed acquire of std::timed_mutex
// (pthread_mutex_clocklock); under it the wait is made of plain try_lock calls.
inline bool acquireWithin(Lock& lock, std::chrono::milliseconds wait) {
#if defined(__SANITIZE_THREAD__)
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (lock.try_lock()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
#else
  return lock.try_lock_for(wait);
#endif
}

// Holds the lock when it could be had within the wait.
class WaitLock {
 public:
  WaitLock(Lock& lock, std::chrono::milliseconds wait) : lock_(lock), held_(acquireWithin(lock, wait)) {}
  ~WaitLock() {
    if (held_) lock_.unlock();
  }
  WaitLock(const WaitLock&) = delete;
  WaitLock& operator=(const WaitLock&) = delete;
  explicit operator bool() const { return held_; }

 private:
  Lock& lock_;
  bool held_;
};

// One immutable collection, replaced whole. Readers keep the snapshot they took for as long as they
// need it; nullptr stands for "absent".
template <class T>
class SnapshotCell {
 public:
  std::shared_ptr<const T> get() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return value_;
  }
  void set(std::shared_ptr<const T> value) {
    std::lock_guard<std::mutex> guard(mutex_);
    value_.swap(value);
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const T> value_;
};

}  // namespace zm
