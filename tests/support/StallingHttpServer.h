#pragma once
// An HTTP server on 127.0.0.1 (a port of the system's choosing) that answers some requests and holds
// others open without a word, as a hung web service does. Each request's target is recorded; a
// request whose target contains one of the stall texts gets no answer until the server goes.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zm::test {

class StallingHttpServer {
 public:
  // Requests whose target holds any of stallTexts stall; the others get status 200 and body.
  StallingHttpServer(std::vector<std::string> stallTexts, std::string body)
      : stallTexts_(std::move(stallTexts)), body_(std::move(body)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~StallingHttpServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    for (int fd : held_) ::close(fd);
    if (listener_ >= 0) ::close(listener_);
  }
  StallingHttpServer(const StallingHttpServer&) = delete;
  StallingHttpServer& operator=(const StallingHttpServer&) = delete;

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::vector<std::string> targets() {
    std::lock_guard<std::mutex> lock(mutex_);
    return targets_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::string request;
      char buf[2048];
      while (request.find("\r\n\r\n") == std::string::npos && !stop_) {
        pollfd c{fd, POLLIN, 0};
        if (::poll(&c, 1, 50) <= 0) continue;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      const size_t start = request.find(' ');
      const size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
      const std::string target = end == std::string::npos ? std::string() : request.substr(start + 1, end - start - 1);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        targets_.push_back(target);
      }
      bool stall = false;
      for (const std::string& s : stallTexts_) stall = stall || target.find(s) != std::string::npos;
      if (stall) {
        held_.push_back(fd);  // no answer, the connection stays open
        continue;
      }
      const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                                std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
      [[maybe_unused]] const ssize_t n = ::write(fd, reply.data(), reply.size());
      ::close(fd);
    }
  }

  std::vector<std::string> stallTexts_;
  std::string body_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> targets_;
  std::vector<int> held_;  // touched only by the server thread until it has ended
  std::thread thread_;
};

}  // namespace zm::test
