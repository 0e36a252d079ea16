#pragma once
// Something that runs tasks: a serial queue or the main queue.

#include <functional>
#include <string>

namespace zm {

using Task = std::function<void()>;

class Executor {
 public:
  virtual ~Executor() = default;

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
};

}  // namespace zm
