#pragma once
// A named queue with one worker thread: tasks run one at a time, in the order posted.

#include "platform/dispatch/Executor.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace zm {

class SerialQueue final : public Executor {
 public:
  explicit SerialQueue(std::string label);
  ~SerialQueue() override;  // runs what is already queued, then stops (unless abandoned)

  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void post(Task task) override;
  bool isCurrent() const override;
  void drain() override;
  const std::string& label() const override { return label_; }

  // Like drain, but gives up after the time (seconds); true when everything posted before the call ran.
  bool drainFor(double seconds);

  // For an exit that cannot wait any longer: queued and later tasks are dropped, drains return at
  // once, and the destructor no longer waits for the task in progress (its worker ends when, if
  // ever, that task returns).
  void abandon();
  bool abandoned() const;

  // Runs the task on the queue and waits for it; runs it inline when already on the queue.
  void sync(const Task& task);

 private:
  // Shared with the worker, so an abandoned worker never reaches a destroyed queue.
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> tasks;
    bool stopping = false;
    bool abandoned = false;
  };
  static void run(const std::shared_ptr<State>& state, const SerialQueue* self);

  std::string label_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::thread worker_;
};

}  // namespace zm
