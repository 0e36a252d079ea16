#pragma once
// Shows whether the main thread keeps serving: a thread of its own posts a task to the main queue
// every few milliseconds and notes how long each one waited before it ran. A main thread that stops
// to wait on a device shows as one long wait, whatever the machine's speed. The time the main thread
// stood ready but had no processor (a busy machine, tests running side by side) is left out: the
// kernel counts it per thread (/proc/.../schedstat), so what stays is the time the main thread spent
// waiting or working itself.

#include "platform/dispatch/MainQueue.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zm::test {

class MainThreadProbe {
 public:
  explicit MainThreadProbe(std::chrono::milliseconds every = std::chrono::milliseconds(20))
      : state_(std::make_shared<State>()) {
    // Made on the main thread: its run-queue time is the one to leave out.
    const std::string schedstat = "/proc/self/task/" + std::to_string(::syscall(SYS_gettid)) + "/schedstat";
    thread_ = std::thread([state = state_, every, schedstat] {
      while (!state->stop.load()) {
        const double readyBefore = readySeconds(schedstat);
        const auto posted = Clock::now();
        // The state outlives the probe: a task still queued when the probe goes runs harmlessly.
        mainQueue().post([state, posted, readyBefore, schedstat] {
          const double ready = readySeconds(schedstat) - readyBefore;
          const double waited = std::chrono::duration<double>(Clock::now() - posted).count() - std::max(0.0, ready);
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

  // The longest time, in seconds, a posted task waited for the main thread so far, less the time the
  // main thread meanwhile stood ready without a processor.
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
  // Seconds the thread has stood ready for a processor so far (0 where the kernel does not count it).
  static double readySeconds(const std::string& schedstat) {
    std::FILE* f = std::fopen(schedstat.c_str(), "re");
    if (!f) return 0;
    unsigned long long running = 0, waiting = 0;
    const int n = std::fscanf(f, "%llu %llu", &running, &waiting);
    std::fclose(f);
    return n == 2 ? waiting / 1e9 : 0;
  }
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
