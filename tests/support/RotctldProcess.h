/*
 * Starts a rotctld child on a port the kernel has just handed out and waits for it to accept
 * connections. The constructor takes the port from freeLoopbackPort(), spawns the program and
 * probes it with canConnect(); stop(), also called by the destructor, ends and reaps it. A failed
 * start does not throw; running() tells whether the port answers. listenOnLoopback() stands apart
 * and gives a test a listener of its own.
 */
#pragma once
// A real rotctld with the dummy rotor on a free loopback port, ended with the object.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

extern char** environ;

namespace zm::test {

// Binding to port 0 lets the kernel choose, and getsockname() reads the choice back. The socket is
// closed before the return, so the port is not reserved.
inline int freeLoopbackPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

// A listening TCP socket on 127.0.0.1:port (address reuse on), or -1.
inline int listenOnLoopback(int port, int backlog) {
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  int on = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, backlog) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

inline bool canConnect(int port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

class RotctldProcess {
 public:
  RotctldProcess() : port_(freeLoopbackPort()) {
    const std::string portText = std::to_string(port_);
    const char* argv[] = {"rotctld", "-m", "1", "-T", "127.0.0.1", "-t", portText.c_str(), nullptr};
    if (::posix_spawnp(&pid_, "rotctld", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
      pid_ = -1;
      return;
    }
    // Up to 100 tries with 50 ms after each failure, about 5 seconds; the constructor then returns
    // even when nothing answers.
    for (int i = 0; i < 100 && !canConnect(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~RotctldProcess() { stop(); }
  RotctldProcess(const RotctldProcess&) = delete;
  RotctldProcess& operator=(const RotctldProcess&) = delete;

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    // Makes a second stop(), such as the destructor's, do nothing rather than signal a process id
    // that may be in use again.
    pid_ = -1;
  }
  bool running() const { return pid_ > 0 && canConnect(port_); }
  int port() const { return port_; }

 private:
  int port_;
  pid_t pid_ = -1;
};

}  // namespace zm::test
