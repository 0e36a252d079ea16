#pragma once
// The main queue: all window work runs here. In the programs it runs on the Qt event loop
// (see MainQueueQt.h); in tests it is pumped by hand from the thread that bound it.

#include "platform/dispatch/Executor.h"

#include <deque>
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
  // Pumps until pred() is true or the time-out (seconds, real time) passes; true when pred held.
  bool pumpUntil(const std::function<bool()>& pred, double timeoutSeconds);

  // Called on every post so an event loop can schedule a pump; empty in manual mode.
  void setWaker(std::function<void()> waker);

 private:
  mutable std::mutex mutex_;
  std::deque<Task> tasks_;
  std::function<void()> waker_;
  std::thread::id mainThread_ = std::this_thread::get_id();
  bool running_ = false;
};

MainQueue& mainQueue();

}  // namespace zm
