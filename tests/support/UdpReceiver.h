#pragma once
// A loopback UDP receiver for report tests: bound on all addresses with address and port reuse, so it
// sees broadcasts to 127.255.255.255. Without a port it takes a free one of its own (see port()), so
// that no test depends on, or disturbs, a listener on the report port of the machine.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zm::test {

class UdpReceiver {
 public:
  UdpReceiver() : UdpReceiver(0) {}
  explicit UdpReceiver(int port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (port != 0) ::setsockopt(fd_, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (ok_ && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &length) == 0) port_ = ntohs(bound.sin_port);
  }
  ~UdpReceiver() {
    if (fd_ >= 0) ::close(fd_);
  }
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;

  bool ok() const { return ok_; }
  // The bound port; 0 when binding failed.
  int port() const { return port_; }

  // The next datagram, or an empty string after the time-out.
  std::string receive(int timeoutMs = 2000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return {};
    char buf[65536];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }

  // Everything that arrives within the time.
  std::vector<std::string> receiveAll(int timeoutMs = 300) {
    std::vector<std::string> all;
    for (std::string d = receive(timeoutMs); !d.empty(); d = receive(timeoutMs)) all.push_back(d);
    return all;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  bool ok_ = false;
};

}  // namespace zm::test
