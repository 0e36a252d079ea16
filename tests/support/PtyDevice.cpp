/*
 * Plays the device end of a pseudo terminal on a thread of its own. run() polls the master and a
 * wake pipe and passes what it reads to handleInput(), which records it, matches it against the
 * rules and sends the replies through send(). Test threads add rules, set faults and read the
 * record meanwhile, so mutex_ guards the rules, the record and the closing of the master. It is
 * not recursive: code holding it must not call a method that locks it.
 */
#include "PtyDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace zm::test {

PtyDevice::PtyDevice() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return;
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    ::close(master_);
    master_ = -1;
    return;
  }
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) {
    ::close(master_);
    master_ = -1;
    return;
  }
  slavePath_ = name;
  // Raw from the start, so that nothing written before the port is configured gets echoed or mangled.
  slaveKeep_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (slaveKeep_ >= 0) {
    struct termios t {};
    ::tcgetattr(slaveKeep_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(slaveKeep_, TCSANOW, &t);
  }
  if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe_[0] = wakePipe_[1] = -1;
  }
  thread_ = std::thread([this] { run(); });
}

// The thread is joined before the descriptors are closed, because run() uses them; 'q' gets it out
// of poll() at once.
PtyDevice::~PtyDevice() {
  if (wakePipe_[1] >= 0) {
    const char c = 'q';
    [[maybe_unused]] ssize_t w = ::write(wakePipe_[1], &c, 1);
  }
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  if (master_ >= 0) ::close(master_);
  if (slaveKeep_ >= 0) ::close(slaveKeep_);
  for (int fd : wakePipe_)
    if (fd >= 0) ::close(fd);
}

void PtyDevice::onRequest(const Bytes& trigger, const Bytes& replyBytes, std::chrono::milliseconds delay, int times) {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.push_back(Rule{trigger, replyBytes, {}, delay, times});
}

// compute runs on the device thread with mutex_ held, so it must not call send(), onRequest() or
// another locking method of this object: that would deadlock.
void PtyDevice::onRequest(const Bytes& trigger, std::function<Bytes(const Bytes&)> compute) {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.push_back(Rule{trigger, {}, std::move(compute), {}, 0});
}

void PtyDevice::clearRules() {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.clear();
  pending_.clear();
}

bool PtyDevice::send(const Bytes& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (master_ < 0) return false;
  size_t off = 0;
  while (off < bytes.size()) {
    const ssize_t w = ::write(master_, bytes.data() + off, bytes.size() - off);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    off += static_cast<size_t>(w);
  }
  return true;
}

void PtyDevice::setFault(Fault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  fault_ = fault;
}

void PtyDevice::hangUp() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (slaveKeep_ >= 0) {
    ::close(slaveKeep_);
    slaveKeep_ = -1;
  }
  if (master_ >= 0) {
    ::close(master_);
    master_ = -1;
  }
  // Wakes poll(), so that run() picks up master_ == -1 and from then on polls only the pipe.
  if (wakePipe_[1] >= 0) {
    const char c = 'h';
    [[maybe_unused]] ssize_t w = ::write(wakePipe_[1], &c, 1);
  }
}

std::vector<PtyDevice::Chunk> PtyDevice::chunks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return chunks_;
}

PtyDevice::Bytes PtyDevice::written() const {
  std::lock_guard<std::mutex> lock(mutex_);
  Bytes all;
  for (const Chunk& c : chunks_) all.insert(all.end(), c.bytes.begin(), c.bytes.end());
  return all;
}

std::string PtyDevice::writtenText() const {
  const Bytes b = written();
  return std::string(b.begin(), b.end());
}

void PtyDevice::clearWritten() {
  std::lock_guard<std::mutex> lock(mutex_);
  chunks_.clear();
  total_ = 0;
  pending_.clear();
}

// Counts from construction or the last clearWritten(), not from this call: with 10 bytes already
// in, waiting for 10 returns at once.
bool PtyDevice::waitForBytes(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return total_ >= n; });
}

void PtyDevice::run() {
  for (;;) {
    int fd;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      fd = master_;
    }
    struct pollfd fds[2] = {{wakePipe_[0], POLLIN, 0}, {fd, POLLIN, 0}};
    const int nfds = fd >= 0 ? 2 : 1;
    const int r = ::poll(fds, nfds, 50);
    if (r < 0 && errno != EINTR) return;
    if (fds[0].revents & POLLIN) {
      char c = 0;
      while (::read(wakePipe_[0], &c, 1) == 1) {
        if (c == 'q') return;
      }
      continue;  // hang-up or quit: look at the master again
    }
    if (nfds == 2 && (fds[1].revents & POLLIN)) {
      uint8_t buf[4096];
      ssize_t n;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // hangUp() may have closed the master since poll() returned; the old number must not be
        // read then.
        if (master_ != fd) continue;
        n = ::read(fd, buf, sizeof buf);
      }
      if (n > 0) handleInput(buf, static_cast<size_t>(n));
    } else if (nfds == 2 && (fds[1].revents & (POLLHUP | POLLERR))) {
      // No slave open at the moment (cannot happen while slaveKeep_ lives); avoid spinning.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

void PtyDevice::handleInput(const uint8_t* data, size_t n) {
  // Collected under the lock and sent after it, since send() takes mutex_ itself.
  std::vector<std::pair<Bytes, std::chrono::milliseconds>> replies;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    chunks_.push_back(Chunk{Clock::now(), Bytes(data, data + n)});
    total_ += n;
    pending_.insert(pending_.end(), data, data + n);
    // Answer every complete request in the pending bytes.
    bool matched = true;
    // The search starts again at the first rule after each match. With one rule for ";" and
    // "AB;CD;" pending, the first pass takes "AB;" and the second "CD;". Rule order beats byte
    // order: a first rule for "CD;" would take all six bytes, and a later rule for "AB;" would see
    // nothing.
    while (matched) {
      matched = false;
      for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        auto hit = std::search(pending_.begin(), pending_.end(), it->trigger.begin(), it->trigger.end());
        if (it->trigger.empty() || hit == pending_.end()) continue;
        const Bytes request(pending_.begin(), hit + static_cast<long>(it->trigger.size()));
        pending_.erase(pending_.begin(), hit + static_cast<long>(it->trigger.size()));
        Bytes out = it->compute ? it->compute(request) : it->reply;
        const auto delay = it->delay;
        // A rule with times 1 goes from 1 to 0 and is removed; one with 0 skips the count. Erasing
        // invalidates the iterator, so delay is copied before it and the loop over the rules is
        // left below.
        if (it->remaining > 0 && --it->remaining == 0) rules_.erase(it);
        if (fault_ == Fault::Garbage && !out.empty()) {
          for (auto& b : out) {
            noise_ = noise_ * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(noise_ >> 24);
          }
        }
        // Silence drops only the reply: the request is consumed and the rule's count used up all
        // the same.
        if (fault_ != Fault::Silence && !out.empty()) replies.emplace_back(std::move(out), delay);
        matched = true;
        break;
      }
    }
  }
  changed_.notify_all();
  for (auto& [bytes, delay] : replies) reply(std::move(bytes), delay);
}

// The delay is slept on the device thread, so delays add up: two replies of 50 ms from one batch
// go out after about 50 and 100 ms, and no input is read meanwhile.
void PtyDevice::reply(Bytes bytes, std::chrono::milliseconds delay) {
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  send(bytes);
}

}  // namespace zm::test
