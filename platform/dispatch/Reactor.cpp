/*
 * One detached thread waits in epoll and calls the handler registered under the id that each event
 * carries. Repeating timers and delays are timerfds added through addDescriptor(), into the same
 * table that watched descriptors use, and their handlers pass the work to an executor through its
 * link. scheduler() gives the installed scheduler or falls back to this one, and postAfter() goes
 * through it. The handler table is shared with the callers' threads under a mutex, which is
 * released before a handler runs.
 */
#include "platform/dispatch/Reactor.h"

#include "platform/log.h"

#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace zm {
namespace {

Scheduler* gInstalled = nullptr;
std::mutex gInstalledMutex;

class RealTimer final : public RepeatingTimer {
 public:
  RealTimer(Executor& executor, uint64_t intervalNs, uint64_t leewayNs, Task handler, int tfd)
      : RepeatingTimer(executor, intervalNs, leewayNs, std::move(handler)), tfd_(tfd) {}

  ~RealTimer() override {
    // Taken out of epoll before the close, since the number may then be reused for another
    // descriptor. The id is 0 when start() failed, and there is nothing to remove.
    if (id_ != 0) Reactor::instance().removeDescriptor(id_, tfd_);
    ::close(tfd_);
  }

  bool start() {
    // The handler table holds just a weak reference, so dropping the last outside one ends the
    // timer.
    std::weak_ptr<RepeatingTimer> weak = shared_from_this();
    const int fd = tfd_;
    id_ = Reactor::instance().addDescriptor(tfd_, EPOLLIN, [weak, fd](uint32_t) {
      uint64_t expirations = 0;
      // The read clears the expiration count; left unread, the timerfd would stay readable and
      // epoll_wait would return at once, over and over. Several missed expirations still make one
      // fire().
      while (::read(fd, &expirations, sizeof expirations) < 0 && errno == EINTR) {
      }
      if (auto self = weak.lock()) self->fire();
    });
    if (id_ == 0) return false;
    rearm();
    return true;
  }

 protected:
  void rearm() override {
    // A first expiry of 1 ns means "at once"; 0 would disarm the timerfd.
    Reactor::instance().armTimerFd(tfd_, 1, interval());
  }
  void disarm() override {
    itimerspec off{};
    ::timerfd_settime(tfd_, 0, &off, nullptr);
  }

 private:
  int tfd_;
  uint64_t id_ = 0;
};

timespec toTimespec(uint64_t ns) {
  timespec ts{};
  // tv_nsec must stay below one second: 1500000000 ns becomes 1 s and 500000000 ns.
  ts.tv_sec = static_cast<time_t>(ns / 1000000000ULL);
  ts.tv_nsec = static_cast<long>(ns % 1000000000ULL);
  return ts;
}

}  // namespace

void Executor::postAfter(double seconds, Task task) { scheduler().after(*this, seconds, std::move(task)); }

Scheduler& realScheduler() { return Reactor::instance(); }

Scheduler& scheduler() {
  std::lock_guard<std::mutex> lock(gInstalledMutex);
  return gInstalled ? *gInstalled : Reactor::instance();
}

// The pointer is not owned and is used after the lock is released, so an installed scheduler must
// outlive its use; null brings back the Reactor.
void setScheduler(Scheduler* s) {
  std::lock_guard<std::mutex> lock(gInstalledMutex);
  gInstalled = s;
}

Reactor& Reactor::instance() {
  static Reactor* reactor = new Reactor;  // lives for the whole process
  return *reactor;
}

Reactor::Reactor() {
  epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
  if (epollFd_ < 0) {
    logf("Reactor: epoll_create1 failed:%s(%d)", std::strerror(errno), errno);
    return;
  }
  thread_ = std::thread([this] { loop(); });
  thread_.detach();
}

void Reactor::loop() {
  epoll_event events[32];
  for (;;) {
    const int n = ::epoll_wait(epollFd_, events, 32, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      logf("Reactor: epoll_wait failed:%s(%d)", std::strerror(errno), errno);
      return;
    }
    for (int i = 0; i < n; ++i) {
      EventHandler handler;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied out: epoll_event is packed, and find() would bind a reference to the misaligned field.
        const uint64_t id = events[i].data.u64;
        auto it = handlers_.find(id);
        // The descriptor may have been removed after epoll_wait gathered this batch.
        if (it == handlers_.end()) continue;
        handler = it->second;
      }
      // Runs a copy with the mutex free, so a handler can remove itself without a deadlock and
      // without destroying the captures it is using.
      handler(events[i].events);
    }
  }
}

uint64_t Reactor::addDescriptor(int fd, uint32_t events, EventHandler handler) {
  if (epollFd_ < 0) return 0;
  const uint64_t id = nextId_++;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Stored before epoll knows the descriptor, or an early event would find no handler. Ids start
    // at 1, which leaves 0 to mean failure.
    handlers_[id] = std::move(handler);
  }
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = id;
  if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) != 0) {
    logf("Reactor: cannot watch descriptor %d:%s(%d)", fd, std::strerror(errno), errno);
    std::lock_guard<std::mutex> lock(mutex_);
    handlers_.erase(id);
    return 0;
  }
  return id;
}

bool Reactor::modifyDescriptor(uint64_t id, int fd, uint32_t events) {
  epoll_event ev{};
  ev.events = events;
  ev.data.u64 = id;
  return ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, fd, &ev) == 0;
}

void Reactor::removeDescriptor(uint64_t id, int fd) {
  ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
  std::lock_guard<std::mutex> lock(mutex_);
  handlers_.erase(id);
}

bool Reactor::armTimerFd(int tfd, uint64_t firstNs, uint64_t intervalNs) {
  itimerspec timing{};
  timing.it_value = toTimespec(firstNs == 0 ? 1 : firstNs);
  timing.it_interval = toTimespec(intervalNs);
  return ::timerfd_settime(tfd, 0, &timing, nullptr) == 0;
}

std::shared_ptr<RepeatingTimer> Reactor::makeTimer(Executor& executor, uint64_t intervalNs, uint64_t leewayNs,
                                                   Task handler) {
  // An interval of 0 would make the timerfd expire just once.
  if (epollFd_ < 0 || intervalNs == 0) return nullptr;
  const int tfd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  if (tfd < 0) {
    logf("Reactor: timerfd_create failed:%s(%d)", std::strerror(errno), errno);
    return nullptr;
  }
  auto timer = std::make_shared<RealTimer>(executor, intervalNs, leewayNs, std::move(handler), tfd);
  if (!timer->start()) return nullptr;
  return timer;
}

void Reactor::after(Executor& executor, double seconds, Task task) {
  if (seconds <= 0 || epollFd_ < 0) {
    executor.post(std::move(task));
    return;
  }
  const int tfd = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  if (tfd < 0) {
    logf("Reactor: timerfd_create failed:%s(%d)", std::strerror(errno), errno);
    executor.post(std::move(task));
    return;
  }
  // Shared because the loop copies the handler: every copy then refers to the one task, which is
  // moved out when the delay ends.
  auto shared = std::make_shared<Task>(std::move(task));
  auto idHolder = std::make_shared<std::atomic<uint64_t>>(0);
  // The link, not the executor: a queue may be freed while the delay runs, and the task is then dropped.
  std::shared_ptr<ExecutorLink> target = executor.link();
  const uint64_t id = addDescriptor(tfd, EPOLLIN | EPOLLONESHOT, [this, tfd, shared, idHolder, target](uint32_t) {
    // Remove first so the handler table never holds a closed descriptor.
    removeDescriptor(idHolder->load(), tfd);
    ::close(tfd);
    target->post(std::move(*shared));
  });
  if (id == 0) {
    ::close(tfd);
    executor.post(std::move(*shared));
    return;
  }
  // The timerfd is armed only after this, so the handler cannot load an id of 0.
  idHolder->store(id);
  // A delay of 0.25 s becomes 250000000 ns. One below 1 ns is cut to 0, which armTimerFd() raises
  // to 1 so that it still expires.
  armTimerFd(tfd, static_cast<uint64_t>(seconds * 1e9), 0);
}

// CLOCK_BOOTTIME also counts time spent suspended, as the timerfds here do, so readings and delays
// stay in step.
double Reactor::monotonicNow() const {
  timespec ts{};
  ::clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double Reactor::wallNow() const {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace zm
