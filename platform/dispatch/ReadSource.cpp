/*
 * Turns epoll events into tasks on an executor, one at a time. Each event disarms the descriptor;
 * for input, the posted task runs onReadable and then arms it again. A hang-up or error without
 * input posts finish(), which cancels the source and runs onEnd. The descriptor must stay open
 * until cancel() or destruction, as removal goes by its number.
 */
#include "platform/dispatch/ReadSource.h"

#include "platform/dispatch/Reactor.h"

#include <sys/epoll.h>

namespace zm {

namespace {
constexpr uint32_t kWatchEvents = EPOLLIN | EPOLLRDHUP | EPOLLONESHOT;
}

ReadSource::ReadSource(int fd, Executor& executor, Task onReadable, Task onEnd)
    : fd_(fd), executor_(executor.link()), onReadable_(std::move(onReadable)), onEnd_(std::move(onEnd)) {}

std::shared_ptr<ReadSource> ReadSource::create(int fd, Executor& executor, Task onReadable, Task onEnd) {
  if (fd < 0) return nullptr;
  std::shared_ptr<ReadSource> source(new ReadSource(fd, executor, std::move(onReadable), std::move(onEnd)));
  std::weak_ptr<ReadSource> weak = source;
  // Registered disarmed and armed once the id is stored: input already waiting must not reach a
  // handler that cannot re-arm yet.
  const uint64_t id = Reactor::instance().addDescriptor(fd, EPOLLONESHOT, [weak](uint32_t events) {
    if (auto self = weak.lock()) self->onEvents(events);
  });
  if (id == 0) return nullptr;
  source->id_.store(id);
  Reactor::instance().modifyDescriptor(id, fd, kWatchEvents);
  return source;
}

ReadSource::~ReadSource() {
  if (const uint64_t id = id_.load(); id != 0) Reactor::instance().removeDescriptor(id, fd_);
}

void ReadSource::cancel() {
  // The flag goes up first, so a task posted earlier that has yet to start skips its handler. The
  // id then becomes 0, which keeps the destructor from removing it again.
  if (cancelled_.exchange(true)) return;
  Reactor::instance().removeDescriptor(id_.exchange(0), fd_);
}

void ReadSource::onEvents(uint32_t events) {
  if (cancelled_.load()) return;
  auto self = shared_from_this();
  if (events & EPOLLIN) {
    // Read first; a hang-up with data still waiting shows again as readable until drained.
    executor_->post([self] {
      if (self->cancelled_.load()) return;
      if (self->onReadable_) self->onReadable_();
      const uint64_t id = self->id_.load();
      // A handler that cancelled the source must not arm it again. Input left unread is reported
      // anew once armed.
      if (!self->cancelled_.load() && id != 0) Reactor::instance().modifyDescriptor(id, self->fd_, kWatchEvents);
    });
    return;
  }
  if (events & (EPOLLHUP | EPOLLERR | EPOLLRDHUP)) {
    executor_->post([self] { self->finish(); });
  }
}

void ReadSource::finish() {
  if (ended_.exchange(true)) return;
  // Read before cancel(), which sets the flag: a source cancelled earlier ends without onEnd.
  const bool wasCancelled = cancelled_.load();
  cancel();
  if (!wasCancelled && onEnd_) onEnd_();
}

}  // namespace zm
