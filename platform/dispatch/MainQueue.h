#pragma once
// The main queue: all window work runs here. In the programs it runs on the Qt event loop
// (see MainQueueQt.h); in tests it is pumped by hand from the thread that bound it.

#include "platform/dispatch/Executor.h"

#include <chrono>
#include <deque>
#include <optional>
#include <mutex>
#include <thread>

namespace zm {

class MainQueue final : public Executor {
 public:
  void post(Task task) override;
  bool isCurrent() const override;
  void drain() override;
  const std::string& label() const override;

  // Makes the calling thread the main thread.
  void bindToCurrentThread();
  bool isMainThread() const;

  // Runs every task queued so far (and those they queue), on the calling (main) thread.
  // Returns how many ran.
  int pump();
  // The event loop's turn: runs tasks in order until the queue is empty or the slice has passed, then
  // asks the waker for another turn when tasks are left, so the loop serves its own events (bus calls,
  // window events, the termination signal) between slices however much is queued.
  int pumpSlice(double sliceSeconds = kSliceSeconds);
  // Tasks waiting to run.
  size_t pendingCount() const;

  static constexpr double kSliceSeconds = 0.005;
  // For the end of a program's life: runs what is queued (and what that queues) for at most
  // `seconds`, then drops what is left and severs the links that its delayed work and timers hold,
  // so that no task naming the ended program runs later.
  // Returns how many were dropped.
  size_t settle(double seconds);

  // Pumps until pred() is true or the time-out (seconds, real time) passes; true when pred held.
  bool pumpUntil(const std::function<bool()>& pred, double timeoutSeconds);

  // Called when tasks wait and no turn is asked for yet, so an event loop can schedule one
  // pumpSlice (one pending request at a time, however many posts); empty in manual mode.
  void setWaker(std::function<void()> waker);

 private:
  // Runs queued tasks in order until none is left or, with an end, that time has passed.
  int runTasks(const std::optional<std::chrono::steady_clock::time_point>& end);

  mutable std::mutex mutex_;
  std::deque<Task> tasks_;
  std::function<void()> waker_;
  bool wakeRequested_ = false;  // a turn is asked of the event loop and has not started yet
  std::thread::id mainThread_ = std::this_thread::get_id();
};

MainQueue& mainQueue();

}  // namespace zm
