#pragma once
// Watches a descriptor for input and runs a handler on an executor each time it is readable.
// A hang-up (or error) ends the source: the end handler runs once and nothing runs after it.

#include "platform/dispatch/Executor.h"

#include <atomic>
#include <memory>

namespace zm {

class ReadSource : public std::enable_shared_from_this<ReadSource> {
 public:
  // onReadable runs on the executor while data is waiting (the handler should read it);
  // onEnd runs once on the executor at hang-up. nullptr when the descriptor cannot be watched.
  static std::shared_ptr<ReadSource> create(int fd, Executor& executor, Task onReadable, Task onEnd = {});
  ~ReadSource();

  // Stops watching; no handler starts after this returns. The descriptor stays open (the caller owns it).
  void cancel();
  bool isCancelled() const { return cancelled_.load(); }

 private:
  ReadSource(int fd, Executor& executor, Task onReadable, Task onEnd);
  void onEvents(uint32_t events);
  void finish();

  int fd_;
  std::shared_ptr<ExecutorLink> executor_;  // events stop reaching an executor that has gone
  Task onReadable_;
  Task onEnd_;
  std::atomic<uint64_t> id_{0};  // read by handlers on the executor while cancel() clears it
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> ended_{false};
};

}  // namespace zm
