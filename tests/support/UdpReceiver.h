#pragma once
// A loopback UDP receiver for report tests: bound with address and port reuse on all addresses of a
// port, so it sees broadcasts to 127.255.255.255 alongside any other listener.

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
  explicit UdpReceiver(int port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~UdpReceiver() {
    if (fd_ >= 0) ::close(fd_);
  }
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;

  bool ok() const { return ok_; }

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
  bool ok_ = false;
};

}  // namespace zm::test
