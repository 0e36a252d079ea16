/*
 * Owns one UDP socket and turns its datagrams into packetReceived signals. Starting opens,
 * configures and binds the socket, then attaches a notifier through which the event loop calls
 * packetSocketCallback. That reads one datagram, has receivedText format it, asks the limiter
 * whether to log it and emits the text either way. A descriptor of -1 means not listening, and
 * starting, stopping and reading all test it first.
 */
#include "harkbox/PacketListener.h"

#include "harkbox/ReportParser.h"
#include "platform/LogEscape.h"
#include "platform/log.h"

#include <QSocketNotifier>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace zm {

PacketListener::PacketListener(int port, QObject* parent) : QObject(parent), port_(port) {}

PacketListener::~PacketListener() {
  if (fd_ >= 0) {
    // The notifier goes before the descriptor is closed, so it never watches a closed or reused
    // descriptor. Unlike stopListeningForPacket, destruction emits no status.
    delete notifier_;
    notifier_ = nullptr;
    ::close(fd_);
    fd_ = -1;
  }
}

void PacketListener::setStatus(const QString& status) {
  status_ = status;
  emit statusChanged(status);
}

// The error code arrives as an argument because the logging and close here could overwrite errno.
// The calls all come before the notifier exists, so the descriptor is the one resource to release.
void PacketListener::fail(const char* step, int error) {
  logf("UDP Packet Listener startup failed:[%d, %s] (%s, port %d)", error, std::strerror(error), step, port_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  setStatus(QStringLiteral("UDP Packet Listener failed"));
}

// A call while already listening keeps the socket and reports success without a new status.
bool PacketListener::startListeningForPacket() {
  if (fd_ >= 0) return true;
  // Checked before the cast to 16 bits below, which would turn 70000 into 4464.
  if (port_ < 0 || port_ > 65535) {
    fail("port", EINVAL);
    return false;
  }
  // Non-blocking, so a readable signal that finds nothing never stalls the main thread.
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    fail("socket", errno);
    return false;
  }
  const int on = 1;
  // Both reuse options have to be set before bind, which is where they take effect.
  if (::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    fail("SO_REUSEADDR", errno);
    return false;
  }
  if (::setsockopt(fd_, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0) {
    fail("SO_REUSEPORT", errno);
    return false;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(static_cast<uint16_t>(port_));
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    fail("bind", errno);
    return false;
  }
  // The requested port stands if the query below fails; for port 0 the query supplies the one the
  // system chose.
  boundPort_ = port_;
  sockaddr_in bound{};
  socklen_t boundLen = sizeof bound;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &boundLen) == 0) boundPort_ = ntohs(bound.sin_port);
  notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { packetSocketCallback(); });
  logLine("UDP Packet Listener started");
  setStatus(QStringLiteral("UDP Packet Listener started"));
  return true;
}

void PacketListener::stopListeningForPacket() {
  if (fd_ < 0) return;
  delete notifier_;
  notifier_ = nullptr;
  ::close(fd_);
  fd_ = -1;
  // Datagrams counted but not yet reported would otherwise go unmentioned, as no later admit would
  // close their window.
  if (const QString summary = limiter_.flush(); !summary.isEmpty()) logLine(summary);
  logLine("UDP Packet Listener stopped");
  setStatus(QStringLiteral("UDP Packet Listener stopped"));
}

void PacketListener::packetSocketCallback() {
  if (fd_ < 0) return;
  // The extra byte leaves room for the terminating NUL when a datagram fills the whole buffer.
  char buffer[kReceiveBufferBytes + 1];
  sockaddr_in from{};
  socklen_t fromLen = sizeof from;
  // Longer datagrams are cut to the buffer; the rest of them is discarded by the system.
  const ssize_t n = ::recvfrom(fd_, buffer, kReceiveBufferBytes, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
  // A negative result covers both errors and nothing to read; zero is an empty datagram, which is
  // dropped.
  if (n <= 0) return;
  buffer[n] = '\0';
  char address[INET_ADDRSTRLEN] = "";
  if (from.sin_family == AF_INET) ::inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
  const QString text = receivedText(QString::fromLatin1(address), boundPort_, buffer, static_cast<std::size_t>(n));
  const LogLimiter::Verdict verdict = limiter_.admit(steadySeconds());
  if (!verdict.summary.isEmpty()) logLine(verdict.summary);
  // Set before the signal, so that a directly connected slot asking lastPacketLogged gets the
  // answer for this datagram.
  lastLogged_ = verdict.log;
  if (verdict.log) logLine(QStringLiteral("socketCallback:") + escapedForLog(text));
  emit packetReceived(text);
}

}  // namespace zm
