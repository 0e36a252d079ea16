#pragma once
// Listens for the station programs' report datagrams: IPv4 UDP on one port, shared with other
// listeners on the same machine (address and port reuse), read on the main thread.

#include "platform/LogLimiter.h"

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace zm {

class PacketListener : public QObject {
  Q_OBJECT
 public:
  // Port 0 lets the system choose one (see boundPort).
  explicit PacketListener(int port, QObject* parent = nullptr);
  ~PacketListener() override;
  PacketListener(const PacketListener&) = delete;
  PacketListener& operator=(const PacketListener&) = delete;

  // Opens and binds the socket; false (logged, status "UDP Packet Listener failed") when any step
  // fails.
  bool startListeningForPacket();
  // Closes the socket when listening; status "UDP Packet Listener stopped".
  void stopListeningForPacket();

  bool isListening() const { return fd_ >= 0; }
  int port() const { return port_; }
  // The port the socket is bound to (differs from port() only for port 0); -1 when not listening.
  int boundPort() const { return fd_ >= 0 ? boundPort_ : -1; }
  QString status() const { return status_; }

  // Receives one datagram; called whenever the socket is readable.
  void packetSocketCallback();
  // Whether the last datagram was logged (false while a flood is only counted); the window's own line
  // for it follows the same choice.
  bool lastPacketLogged() const { return lastLogged_; }

 signals:
  // "<sender address>:<port> msg:<datagram text>" for every non-empty datagram.
  void packetReceived(const QString& text);
  void statusChanged(const QString& status);

 private:
  void fail(const char* step, int error);
  void setStatus(const QString& status);

  int port_;
  int fd_ = -1;
  int boundPort_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  QString status_;
  LogLimiter limiter_{QStringLiteral("socketCallback:"), QStringLiteral("datagrams")};
  bool lastLogged_ = true;
};

}  // namespace zm
