/*
 * Time here is a number that moves only in advance(), which takes events from a map ordered by due
 * time and runs them on the calling thread's initiative. Timers and one-shot tasks share that map;
 * a timer event schedules its successor before firing. The mutex guards the map and clock but is
 * released before handlers run, since they may call back into the scheduler.
 */
#include "platform/dispatch/VirtualScheduler.h"

#include "platform/dispatch/MainQueue.h"

namespace zm {
namespace {

class VirtualTimer final : public RepeatingTimer {
 public:
  VirtualTimer(VirtualScheduler& owner, Executor& executor, uint64_t intervalNs, uint64_t leewayNs, Task handler)
      : RepeatingTimer(executor, intervalNs, leewayNs, std::move(handler)), owner_(owner) {}
  // Kept out of the constructor because weak_from_this() yields nothing usable until a shared_ptr
  // owns the timer.
  void start() { rearm(); }

 protected:
  void rearm() override {
    // Old events go first, so re-arming leaves one pending event, due at the current time rather
    // than an interval later.
    owner_.unscheduleAll(this);
    owner_.schedule(owner_.monotonicNow(), weak_from_this());
  }
  void disarm() override { owner_.unscheduleAll(this); }

 private:
  VirtualScheduler& owner_;
};

}  // namespace

VirtualScheduler::VirtualScheduler(double wallStart) : wallStart_(wallStart) {}

VirtualScheduler::~VirtualScheduler() {
  if (&scheduler() == this) setScheduler(nullptr);
}

std::shared_ptr<RepeatingTimer> VirtualScheduler::makeTimer(Executor& executor, uint64_t intervalNs,
                                                            uint64_t leewayNs, Task handler) {
  if (intervalNs == 0) return nullptr;
  auto timer = std::make_shared<VirtualTimer>(*this, executor, intervalNs, leewayNs, std::move(handler));
  timer->start();
  return timer;
}

void VirtualScheduler::after(Executor& executor, double seconds, Task task) {
  std::lock_guard<std::mutex> lock(mutex_);
  Event ev;
  ev.link = executor.link();
  ev.executor = &executor;
  ev.task = std::move(task);
  // A negative delay counts as zero, and the multimap keeps tasks with equal due times in the
  // order they were added.
  events_.emplace(now_ + (seconds > 0 ? seconds : 0), std::move(ev));
}

double VirtualScheduler::monotonicNow() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_;
}

double VirtualScheduler::wallNow() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return wallStart_ + now_;
}

void VirtualScheduler::setWallStart(double wallStart) {
  std::lock_guard<std::mutex> lock(mutex_);
  wallStart_ = wallStart;
}

void VirtualScheduler::schedule(double due, std::weak_ptr<RepeatingTimer> timer) {
  std::lock_guard<std::mutex> lock(mutex_);
  Event ev;
  // The raw address is kept for comparison only, so events can still be removed once the weak
  // pointer has expired.
  ev.timerKey = timer.lock().get();
  ev.timer = std::move(timer);
  events_.emplace(due, std::move(ev));
}

void VirtualScheduler::unscheduleAll(const RepeatingTimer* timer) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = events_.begin(); it != events_.end();) {
    if (it->second.timerKey == timer) {
      it = events_.erase(it);
    } else {
      ++it;
    }
  }
}

void VirtualScheduler::settle(Executor& executor) {
  executor.drain();
  // Work handed on to the main queue runs too, when the test thread is the main thread.
  if (mainQueue().isMainThread()) mainQueue().pump();
}

void VirtualScheduler::advance(double seconds) {
  double target;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    target = now_ + (seconds > 0 ? seconds : 0);
  }
  for (;;) {
    Event ev;
    double due;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = events_.begin();
      // The tolerance absorbs rounding: three steps of 0.1 add up to slightly more than 0.3, yet
      // still fall within advance(0.3).
      if (it == events_.end() || it->first > target + 1e-12) break;
      due = it->first;
      ev = std::move(it->second);
      events_.erase(it);
      if (due > now_) now_ = due;
    }
    if (ev.link) {
      // The raw executor pointer is used only after the link has accepted the task.
      if (ev.link->post(std::move(ev.task))) settle(*ev.executor);
      continue;
    }
    auto timer = ev.timer.lock();
    if (!timer || timer->isCancelled()) continue;
    // Next firing first, so a handler that re-arms or cancels sees a consistent queue.
    schedule(due + static_cast<double>(timer->interval()) * 1e-9, timer);
    timer->fire();
    settle(timer->executor());
  }
  std::lock_guard<std::mutex> lock(mutex_);
  now_ = target;
}

}  // namespace zm
