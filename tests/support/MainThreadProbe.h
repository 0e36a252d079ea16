#pragma once
// Shows whether the main thread keeps serving: a thread of its own posts a task to the main queue
// every few milliseconds and notes how long each one waited before it ran. A main thread that stops
// to wait on a device shows as one long wait, whatever the machine's speed.

#include "platform/dispatch/MainQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace zm::test {

class MainThreadProbe {
 public:
  explicit MainThreadProbe(std::chrono::milliseconds every = std::chrono::milliseconds(20))
      : state_(std::make_shared<State>()) {
    thread_ = std::thread([state = state_, every] {
      while (!state->stop.load()) {
        const auto posted = Clock::now();
        // The state outlives the probe: a task still queued when the probe goes runs harmlessly.
        mainQueue().post([state, posted] {
          const double waited = std::chrono::duration<double>(Clock::now() - posted).count();
          std::lock_guard<std::mutex> lock(state->mutex);
          state->longest = std::max(state->longest, waited);
          ++state->served;
        });
        std::this_thread::sleep_for(every);
      }
    });
  }
  ~MainThreadProbe() {
    state_->stop.store(true);
    thread_.join();
  }
  MainThreadProbe(const MainThreadProbe&) = delete;
  MainThreadProbe& operator=(const MainThreadProbe&) = delete;

  // The longest time, in seconds, a posted task waited for the main thread so far.
  double longestWait() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->longest;
  }
  // How many posted tasks the main thread has run so far.
  int served() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->served;
  }

 private:
  using Clock = std::chrono::steady_clock;
  struct State {
    std::atomic<bool> stop{false};
    mutable std::mutex mutex;
    double longest = 0;
    int served = 0;
  };
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace zm::test
