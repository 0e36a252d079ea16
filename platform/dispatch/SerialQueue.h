#pragma once
// A named queue with one worker thread: tasks run one at a time, in the order posted.

#include "platform/dispatch/Executor.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zm {

class SerialQueue final : public Executor {
 public:
  explicit SerialQueue(std::string label);
  ~SerialQueue() override;  // runs what is already queued, then stops

  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void post(Task task) override;
  bool isCurrent() const override;
  void drain() override;
  const std::string& label() const override { return label_; }

  // Runs the task on the queue and waits for it; runs it inline when already on the queue.
  void sync(const Task& task);

 private:
  void run();

  std::string label_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace zm
