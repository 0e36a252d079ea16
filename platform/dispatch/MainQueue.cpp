/*
 * Keeps a mutex-guarded list of tasks that other threads may add to and the bound main thread runs
 * in order. post() queues a task and, when a waker is set, asks for one turn; pumpSlice() takes
 * that turn and asks again if tasks remain. Without a waker, tasks wait until something pumps on
 * the main thread. The mutex is never held while a task or the waker runs, so both can call back
 * into the queue.
 */
#include "platform/dispatch/MainQueue.h"

#include <chrono>
#include <future>

namespace zm {

MainQueue& mainQueue() {
  static MainQueue* queue = new MainQueue;  // never destroyed: tasks may be posted during exit
  return *queue;
}

const std::string& MainQueue::label() const {
  static const std::string name = "com.apple.main-thread";
  return name;
}

void MainQueue::post(Task task) {
  std::function<void()> waker;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
    // One request to the event loop covers every task posted before its turn starts.
    if (waker_ && !wakeRequested_) {
      wakeRequested_ = true;
      waker = waker_;
    }
  }
  if (waker) waker();
}

bool MainQueue::isCurrent() const { return isMainThread(); }

bool MainQueue::isMainThread() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::this_thread::get_id() == mainThread_;
}

void MainQueue::bindToCurrentThread() {
  std::lock_guard<std::mutex> lock(mutex_);
  mainThread_ = std::this_thread::get_id();
}

void MainQueue::setWaker(std::function<void()> waker) {
  std::lock_guard<std::mutex> lock(mutex_);
  waker_ = std::move(waker);
  wakeRequested_ = false;
}

size_t MainQueue::pendingCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tasks_.size();
}

// The end is tested after a task, so one queued task runs even when the time is already up, and a
// long one overruns it. With no end, a task that keeps posting new ones keeps this from returning.
// An empty task is discarded but counted.
int MainQueue::runTasks(const std::optional<std::chrono::steady_clock::time_point>& end) {
  int ran = 0;
  for (;;) {
    Task task;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (tasks_.empty()) break;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    if (task) task();
    ++ran;
    if (end && std::chrono::steady_clock::now() >= *end) break;
  }
  return ran;
}

int MainQueue::pump() {
  if (!isMainThread()) return 0;
  return runTasks(std::nullopt);
}

int MainQueue::pumpSlice(double sliceSeconds) {
  if (!isMainThread()) return 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wakeRequested_ = false;  // posts from here on ask for the next turn
  }
  const int ran = runTasks(std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                                   std::chrono::duration<double>(sliceSeconds)));
  std::function<void()> waker;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!tasks_.empty() && waker_ && !wakeRequested_) {
      wakeRequested_ = true;
      waker = waker_;
    }
  }
  if (waker) waker();
  return ran;
}

size_t MainQueue::settle(double seconds) {
  if (!isMainThread()) return 0;
  runTasks(std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
  // The delays and timers still armed for the ended program post nothing from now on.
  renewLink();
  // The links are cut before the clearing: a delayed post has either landed and is dropped here,
  // or finds its link severed. The other order would leave a gap for one to slip in.
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t dropped = tasks_.size();
  tasks_.clear();
  wakeRequested_ = false;
  return dropped;
}

bool MainQueue::pumpUntil(const std::function<bool()>& pred, double timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  for (;;) {
    pump();
    // Tested before the deadline, so a time-out of 0 still pumps once and tests once.
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void MainQueue::drain() {
  if (isMainThread()) {
    pump();
    return;
  }
  std::promise<void> done;
  auto future = done.get_future();
  // Tasks run in order, so this marker runs after all earlier ones; the caller blocks until the
  // main thread gets to it.
  post([&done] { done.set_value(); });
  future.wait();
}

}  // namespace zm
