#pragma once
// The real clock and descriptor watcher: one thread waiting in epoll on timerfds (CLOCK_BOOTTIME)
// and watched descriptors; it only posts work to executors and never runs handlers itself.

#include "platform/dispatch/Scheduler.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace zm {

class Reactor final : public Scheduler {
 public:
  static Reactor& instance();

  std::shared_ptr<RepeatingTimer> makeTimer(Executor& executor, uint64_t intervalNs, uint64_t leewayNs,
                                            Task handler) override;
  void after(Executor& executor, double seconds, Task task) override;
  double monotonicNow() const override;
  double wallNow() const override;

  // Descriptor watching (used by ReadSource). Returns an id, or 0 on failure (logged).
  using EventHandler = std::function<void(uint32_t events)>;
  uint64_t addDescriptor(int fd, uint32_t events, EventHandler handler);
  bool modifyDescriptor(uint64_t id, int fd, uint32_t events);
  void removeDescriptor(uint64_t id, int fd);

  // timerfd helpers for the timer class
  bool armTimerFd(int tfd, uint64_t firstNs, uint64_t intervalNs);

 private:
  Reactor();
  void loop();

  int epollFd_ = -1;
  std::atomic<uint64_t> nextId_{1};
  std::mutex mutex_;
  std::map<uint64_t, EventHandler> handlers_;
  std::thread thread_;
};

}  // namespace zm
