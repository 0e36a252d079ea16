/*
 * Each queue owns a worker thread that loops in run(), taking tasks from the front of a deque
 * guarded by the mutex in the shared State. Posting, stopping and abandoning change that State
 * under the lock and then wake the worker. Waiting is built on posting: drainFor() and sync()
 * queue a task that fulfils a promise, and first order guarantees that earlier tasks have finished
 * by then.
 */
#include "platform/dispatch/SerialQueue.h"

#include <pthread.h>

#include <chrono>
#include <future>

namespace zm {
namespace {
thread_local const SerialQueue* tCurrentQueue = nullptr;
}

SerialQueue::SerialQueue(std::string label) : label_(std::move(label)) {
  // The worker holds its own reference to the state and uses self only as an address to compare,
  // so it can outlive the queue.
  worker_ = std::thread([state = state_, self = this] { run(state, self); });
  // Thread names are limited to 15 characters; keep the distinctive end of the label.
  std::string shortName = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
  pthread_setname_np(worker_.native_handle(), shortName.c_str());
}

SerialQueue::~SerialQueue() {
  severLink();
  bool abandoned;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stopping = true;
    abandoned = state_->abandoned;
  }
  state_->wake.notify_all();
  if (!worker_.joinable()) return;
  // A task may destroy its own queue; joining would then make the worker wait for itself, so it is
  // detached and finishes from its own state reference.
  if (abandoned || worker_.get_id() == std::this_thread::get_id()) {
    worker_.detach();
  } else {
    worker_.join();
  }
}

void SerialQueue::post(Task task) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->abandoned) return;
    state_->tasks.push_back(std::move(task));
  }
  state_->wake.notify_one();
}

bool SerialQueue::isCurrent() const { return tCurrentQueue == this; }

void SerialQueue::drain() { drainFor(-1); }

bool SerialQueue::drainFor(double seconds) {
  // On the worker itself, waiting for a marker queued behind the running task would never end.
  if (isCurrent() || abandoned()) return true;
  // Shared, so a marker that runs after the wait gave up still has its promise.
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  post([done] { done->set_value(); });
  if (abandoned()) return true;
  if (seconds < 0) {
    future.wait();
    return true;
  }
  return future.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
}

void SerialQueue::abandon() {
  std::deque<Task> dropped;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->abandoned = true;
    dropped.swap(state_->tasks);
  }
  state_->wake.notify_all();
  // The dropped tasks' captures are released here, outside the lock.
}

bool SerialQueue::abandoned() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->abandoned;
}

void SerialQueue::sync(const Task& task) {
  if (isCurrent()) {
    task();
    return;
  }
  if (abandoned()) return;
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  post([&task, done] {
    task();
    done->set_value();
  });
  future.wait();
}

void SerialQueue::run(const std::shared_ptr<State>& state, const SerialQueue* self) {
  tCurrentQueue = self;
  for (;;) {
    Task task;
    {
      std::unique_lock<std::mutex> lock(state->mutex);
      state->wake.wait(lock, [&] { return state->stopping || state->abandoned || !state->tasks.empty(); });
      // Abandoning wins over queued work, while stopping ends the loop only once the deque is
      // empty: with three tasks queued, all three still run.
      if (state->abandoned || state->tasks.empty()) return;  // abandoned, or stopping with nothing left
      task = std::move(state->tasks.front());
      state->tasks.pop_front();
    }
    // Runs unlocked, so a task can post to this same queue without deadlock.
    if (task) task();
  }
}

}  // namespace zm
