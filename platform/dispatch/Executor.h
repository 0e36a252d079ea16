#pragma once
// Something that runs tasks: a serial queue or the main queue.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace zm {

using Task = std::function<void()>;

class Executor;

// What delayed work holds instead of the executor itself: once the executor is gone, a post through
// the link drops the task instead of reaching freed memory.
class ExecutorLink {
 public:
  explicit ExecutorLink(Executor* executor) : executor_(executor) {}
  // False (task dropped) when the executor has gone.
  bool post(Task task);
  void sever();

 private:
  std::mutex mutex_;
  Executor* executor_;
};

class Executor {
 public:
  Executor() : link_(std::make_shared<ExecutorLink>(this)) {}
  virtual ~Executor() { link()->sever(); }
  Executor(const Executor&) = delete;
  Executor& operator=(const Executor&) = delete;

  // Queues the task; it runs later, never inside post().
  virtual void post(Task task) = 0;

  // True while the calling thread is running this executor's tasks.
  virtual bool isCurrent() const = 0;

  // Returns once everything posted before the call has run. On the main queue in manual mode,
  // called from the main thread, this pumps.
  virtual void drain() = 0;

  virtual const std::string& label() const = 0;

  // Runs the task after the delay, through the current scheduler (real or virtual time).
  void postAfter(double seconds, Task task);

  std::shared_ptr<ExecutorLink> link() const {
    std::lock_guard<std::mutex> lock(linkMutex_);
    return link_;
  }

 protected:
  // Derived destructors call this first, before their own members go.
  void severLink() { link()->sever(); }
  // Severs the links handed out so far and hands out a new one from now on: the delayed work and the
  // timers of what held the old links never reach this executor.
  void renewLink() {
    auto fresh = std::make_shared<ExecutorLink>(this);
    std::shared_ptr<ExecutorLink> old;
    {
      std::lock_guard<std::mutex> lock(linkMutex_);
      old = std::exchange(link_, std::move(fresh));
    }
    old->sever();
  }

 private:
  mutable std::mutex linkMutex_;
  std::shared_ptr<ExecutorLink> link_;
};

inline bool ExecutorLink::post(Task task) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!executor_) return false;
  executor_->post(std::move(task));
  return true;
}

inline void ExecutorLink::sever() {
  std::lock_guard<std::mutex> lock(mutex_);
  executor_ = nullptr;
}

}  // namespace zm
