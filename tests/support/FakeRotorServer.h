#pragma once
// A rotor server on a free loopback port that answers as rotctld does in its extended form
// ("+\get_pos" -> "get_pos:", the values, "RPRT 0"), one connection at a time. Its get_pos reply can
// be replaced (errors, impossible numbers, control bytes), and it can flood a reply without being
// asked, as fast as the client takes it.

#include "tests/support/RotctldProcess.h"

#include <fcntl.h>
#include <poll.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace zm::test {

class FakeRotorServer {
 public:
  static constexpr const char* kGoodPosition = "get_pos:\nAzimuth: 10.000000\nElevation: 20.000000\nRPRT 0\n";

  FakeRotorServer() : port_(freeLoopbackPort()) {
    listen_ = listenOnLoopback(port_, 4);
    ok_ = listen_ >= 0;
    if (ok_) thread_ = std::thread([this] { serve(); });
  }
  ~FakeRotorServer() {
    stop_ = true;
    ::shutdown(listen_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(listen_);
  }
  FakeRotorServer(const FakeRotorServer&) = delete;
  FakeRotorServer& operator=(const FakeRotorServer&) = delete;

  bool ok() const { return ok_; }
  int port() const { return port_; }
  // Connections accepted so far.
  int connections() const { return connections_.load(); }
  // get_pos requests answered, and unasked replies sent by the flood.
  long long positionRequests() const { return positionRequests_.load(); }
  long long floodReplies() const { return floodReplies_.load(); }

  // The whole reply to every get_pos from now on.
  void setPositionReply(const std::string& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    positionReply_ = reply;
  }
  // Sent again and again while the connection lasts; empty ends the flood.
  void flood(const std::string& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    flood_ = reply;
  }

 private:
  std::string answer(const std::string& line) {
    const std::string command = line.rfind("+\\", 0) == 0 ? line.substr(2) : line;
    if (command == "get_info") return "get_info:\nInfo: Fake rotator\nRPRT 0\n";
    if (command == "get_pos") {
      ++positionRequests_;
      std::lock_guard<std::mutex> lock(mutex_);
      return positionReply_;
    }
    if (command.rfind("set_pos", 0) == 0) return "set_pos: " + command.substr(std::min<size_t>(8, command.size())) + "\nRPRT 0\n";
    return command + ":\nRPRT 0\n";
  }

  void serve() {
    while (!stop_) {
      const int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (c < 0) return;
      ++connections_;
      talk(c);
      ::close(c);
    }
  }

  // Until the client hangs up: answers each command line, and floods while asked to.
  void talk(int c) {
    std::string in, out;
    while (!stop_) {
      std::string flood;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        flood = flood_;
      }
      if (out.empty() && !flood.empty()) {
        for (int i = 0; i < 256; ++i) out += flood;
        floodReplies_ += 256;
      }
      pollfd p{c, static_cast<short>(POLLIN | (out.empty() ? 0 : POLLOUT)), 0};
      if (::poll(&p, 1, 20) < 0) return;
      if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[4096];
        const ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return;
        if (n > 0) in.append(buf, static_cast<size_t>(n));
        for (size_t feed = in.find('\n'); feed != std::string::npos; feed = in.find('\n')) {
          out += answer(in.substr(0, feed));
          in.erase(0, feed + 1);
        }
      }
      if (!out.empty() && (p.revents & POLLOUT)) {
        const ssize_t w = ::send(c, out.data(), out.size(), MSG_NOSIGNAL);
        if (w < 0 && errno != EAGAIN && errno != EINTR) return;
        if (w > 0) out.erase(0, static_cast<size_t>(w));
      }
    }
  }

  int port_;
  int listen_ = -1;
  bool ok_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<long long> positionRequests_{0}, floodReplies_{0};
  std::mutex mutex_;
  std::string positionReply_ = kGoodPosition;
  std::string flood_;
  std::thread thread_;
};

}  // namespace zm::test
