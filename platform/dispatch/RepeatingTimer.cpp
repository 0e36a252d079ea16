/*
 * Carries firings from the scheduler to the handler on the executor: fire() posts runOnce() if
 * none is in flight, and otherwise marks one as pending.
 */
#include "platform/dispatch/RepeatingTimer.h"

namespace zm {

RepeatingTimer::RepeatingTimer(Executor& executor, uint64_t intervalNs, uint64_t leewayNs, Task handler)
    : executor_(executor), link_(executor.link()), intervalNs_(intervalNs), leewayNs_(leewayNs), handler_(std::move(handler)) {}

void RepeatingTimer::cancel() {
  // Set before disarming, so a run posted but not started finds the flag and skips the handler.
  if (cancelled_.exchange(true)) return;
  disarm();
}

void RepeatingTimer::setInterval(uint64_t intervalNs, uint64_t leewayNs) {
  intervalNs_.store(intervalNs);
  leewayNs_.store(leewayNs);
  if (!cancelled_.load()) rearm();
}

void RepeatingTimer::fire() {
  if (cancelled_.load()) return;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (inFlight_) {
      pending_ = true;  // merged with any other late firing
      return;
    }
    inFlight_ = true;
  }
  auto self = shared_from_this();
  link_->post([self] { self->runOnce(); });
}

void RepeatingTimer::runOnce() {
  if (!cancelled_.load()) handler_();
  bool again = false;
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    // With a 10 ms interval and a 35 ms run, the firings at 10, 20 and 30 ms leave one pending
    // run, and inFlight_ stays set for it.
    if (pending_ && !cancelled_.load()) {
      pending_ = false;
      again = true;
    } else {
      pending_ = false;
      inFlight_ = false;
    }
  }
  if (again) {
    auto self = shared_from_this();
    link_->post([self] { self->runOnce(); });
  }
}

}  // namespace zm
