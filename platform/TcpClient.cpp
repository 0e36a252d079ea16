/*
 * Runs one outgoing TCP connection at a time on a worker thread and reports through callbacks
 * posted on an executor. The thread resolves the name, tries the addresses under one deadline and
 * then loops over sending and receiving until it is told to stop or the connection ends. Other
 * threads reach it through the atomic state, the stop flag, a queue of outgoing blocks under a
 * mutex and a pipe whose bytes interrupt poll(). A run ends in finish(), which resets the state
 * before it posts the disconnected callback, so that callback can start a new connection.
 */
#include "platform/TcpClient.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace zm {

// Posted closures hold a copy of the pointer to this and never touch the client, so one that runs
// after the client's destruction finds alive false and calls no callback.
struct TcpClient::Shared {
  std::atomic<bool> alive{true};
  std::atomic<int> undelivered{0};  // received chunks posted to the callback queue, not yet handed over
  Callbacks callbacks;
};

namespace {

using Clock = std::chrono::steady_clock;

// A peer that sends faster than the callbacks take it waits in its own socket (TCP flow control)
// once this many chunks are queued, instead of growing the callback queue.
constexpr int kMaxUndeliveredChunks = 16;
// Nothing signals the worker when a chunk is handed over, so while reading is paused it looks at
// the count again at this interval.
constexpr int kBackPressurePollMs = 5;

int msUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1000000));
}

}  // namespace

TcpClient::TcpClient(Executor& callbackQueue, Callbacks callbacks) : queue_(callbackQueue), shared_(new Shared) {
  shared_->callbacks = std::move(callbacks);
  // Non-blocking at both ends: drains stop at an empty pipe, and wake() cannot hang on a full one.
  if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe_[0] = wakePipe_[1] = -1;
}

TcpClient::~TcpClient() {
  shared_->alive.store(false);
  stopRequested_.store(true);
  wake();
  // The worker polls the pipe, so it must end before the descriptors are closed.
  joinWorker();
  for (int fd : wakePipe_)
    if (fd >= 0) ::close(fd);
}

void TcpClient::wake() {
  if (wakePipe_[1] < 0) return;
  const char c = 1;
  // A failed write on a full pipe loses nothing: the unread bytes already make poll() return.
  [[maybe_unused]] ssize_t w = ::write(wakePipe_[1], &c, 1);
}

void TcpClient::joinWorker() {
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

// True means only that the attempt has started; its outcome arrives by callback.
bool TcpClient::connectToHost(const std::string& host, uint16_t port, double timeoutSeconds, std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (host.empty()) return fail("missing host");
  if (port == 0) return fail("invalid port");
  if (wakePipe_[0] < 0) return fail("no wake pipe");
  State expected = State::Disconnected;
  if (!state_.compare_exchange_strong(expected, State::Connecting)) return fail("already connected or connecting");
  joinWorker();  // the previous connection's thread has finished (state was Disconnected)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    outgoing_.clear();
  }
  char c;
  while (::read(wakePipe_[0], &c, 1) == 1) {
  }
  // Cleared before the thread starts, or run() would take the last disconnect's request for its
  // own and end at once.
  stopRequested_.store(false);
  const uint64_t generation = ++generation_;
  worker_ = std::thread([this, host, port, timeoutSeconds, generation] { run(host, port, timeoutSeconds, generation); });
  return true;
}

bool TcpClient::write(const std::string& bytes) {
  if (state_.load() != State::Connected) return false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    outgoing_.push_back(bytes);
  }
  wake();
  return true;
}

void TcpClient::disconnect() {
  if (state_.load() == State::Disconnected) return;
  stopRequested_.store(true);
  wake();
  joinWorker();
}

void TcpClient::finish(uint64_t generation, std::optional<std::string> error) {
  state_.store(State::Disconnected);
  auto shared = shared_;
  queue_.post([shared, error, generation] {
    (void)generation;
    if (shared->alive.load() && shared->callbacks.disconnected) shared->callbacks.disconnected(error);
  });
}

void TcpClient::run(std::string host, uint16_t port, double timeoutSeconds, uint64_t generation) {
  // Taken before the name lookup, so time spent there shortens the connect attempts.
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(std::max(timeoutSeconds, 0.0)));
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int gai = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (gai != 0) {
    finish(generation, std::string(::gai_strerror(gai)));
    return;
  }
  std::vector<addrinfo*> addresses;
  for (addrinfo* a = found; a; a = a->ai_next) addresses.push_back(a);
  // IPv4 goes first and the resolver's order is kept otherwise: v6a, v4a, v6b becomes v4a, v6a,
  // v6b.
  std::stable_sort(addresses.begin(), addresses.end(),
                   [](const addrinfo* x, const addrinfo* y) { return x->ai_family == AF_INET && y->ai_family != AF_INET; });

  int sock = -1;
  std::string lastError = "Attempt to connect to host timed out";
  for (addrinfo* a : addresses) {
    if (stopRequested_.load()) break;
    sock = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (sock < 0) {
      lastError = std::strerror(errno);
      continue;
    }
    int rc = ::connect(sock, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      for (;;) {
        pollfd fds[2] = {{sock, POLLOUT, 0}, {wakePipe_[0], POLLIN, 0}};
        const int timeout = msUntil(deadline);
        const int r = ::poll(fds, 2, timeout);
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) {
          errno = ETIMEDOUT;
          lastError = "Attempt to connect to host timed out";
          rc = -1;
          break;
        }
        if (stopRequested_.load()) {
          rc = -1;
          break;
        }
        if (fds[1].revents & POLLIN) {
          char c;
          while (::read(wakePipe_[0], &c, 1) == 1) {
          }
          continue;
        }
        // Writable only means that the attempt is over; SO_ERROR tells whether it succeeded.
        int soError = 0;
        socklen_t len = sizeof soError;
        ::getsockopt(sock, SOL_SOCKET, SO_ERROR, &soError, &len);
        if (soError != 0) lastError = std::strerror(soError);
        rc = soError == 0 ? 0 : -1;
        break;
      }
    } else if (rc != 0) {
      lastError = std::strerror(errno);
    }
    if (rc == 0) break;
    ::close(sock);
    sock = -1;
    // The deadline is shared: if the first address fails after 2 of 10 seconds, the next one has 8
    // left.
    if (Clock::now() >= deadline) break;
  }
  ::freeaddrinfo(found);
  if (sock < 0) {
    finish(generation, stopRequested_.load() ? std::nullopt : std::optional<std::string>(lastError));
    return;
  }
  int one = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // Set before the callback is posted, so that the callback can already call write().
  state_.store(State::Connected);
  {
    auto shared = shared_;
    queue_.post([shared, host, port] {
      if (shared->alive.load() && shared->callbacks.connected) shared->callbacks.connected(host, port);
    });
  }

  std::optional<std::string> error;
  std::string sending;
  size_t sent = 0;
  for (;;) {
    if (stopRequested_.load()) break;
    // The next block is taken only once the last is fully sent: when send() takes 600 of 1000
    // bytes, the rest follows from offset 600.
    if (sent == sending.size()) {
      sending.clear();
      sent = 0;
      std::lock_guard<std::mutex> lock(mutex_);
      if (!outgoing_.empty()) {
        sending = std::move(outgoing_.front());
        outgoing_.pop_front();
      }
    }
    const bool reading = shared_->undelivered.load() < kMaxUndeliveredChunks;
    // POLLOUT is asked for only with data waiting; an idle socket is nearly always writable and
    // would make the loop spin.
    pollfd fds[2] = {{sock, static_cast<short>((reading ? POLLIN : 0) | (sending.empty() ? 0 : POLLOUT)), 0},
                     {wakePipe_[0], POLLIN, 0}};
    const int r = ::poll(fds, 2, reading ? -1 : kBackPressurePollMs);
    if (r < 0) {
      if (errno == EINTR) continue;
      error = std::strerror(errno);
      break;
    }
    if (fds[1].revents & POLLIN) {
      char c;
      // Emptied before outgoing_ is looked at again: a write() after this point leaves a new byte,
      // so its block is not slept through.
      while (::read(wakePipe_[0], &c, 1) == 1) {
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      char buf[65536];
      const ssize_t n = ::recv(sock, buf, sizeof buf, 0);
      if (n > 0) {
        auto shared = shared_;
        std::string data(buf, static_cast<size_t>(n));
        // Counted before posting, so the decrement in the closure cannot come first.
        ++shared->undelivered;
        queue_.post([shared, data = std::move(data)] {
          if (shared->alive.load() && shared->callbacks.received) shared->callbacks.received(data);
          --shared->undelivered;
        });
      } else if (n == 0) {
        error = "Socket closed by remote peer";
        break;
      } else if (errno != EAGAIN && errno != EINTR) {
        error = std::strerror(errno);
        break;
      }
    }
    if (!sending.empty() && (fds[0].revents & POLLOUT)) {
      // With MSG_NOSIGNAL, sending to a closed connection fails with EPIPE instead of raising
      // SIGPIPE, which by default ends the process.
      const ssize_t w = ::send(sock, sending.data() + sent, sending.size() - sent, MSG_NOSIGNAL);
      if (w > 0) {
        sent += static_cast<size_t>(w);
      } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
        error = std::strerror(errno);
        break;
      }
    }
  }
  ::close(sock);
  // After a requested stop the callback gets no error, even if one was recorded.
  finish(generation, stopRequested_.load() ? std::nullopt : error);
}

}  // namespace zm
