/*
 * Sends numbered text reports as IPv4 UDP broadcasts and finds the address they go to.
 * getNetInterface picks an interface and hands its broadcast address to setBroadcastIp;
 * sendBroadcastPacket opens the socket when first needed and reuses it. A change of address or
 * port closes the socket, and the next report opens a new one and counts from 1 again. Socket,
 * address and counter live in one Sender behind its mutex. The report functions only build text,
 * except udpAzElRotorFiltered, which also decides whether to send.
 */
#include "shell/UdpReports.h"

#include "shell/SettingsLimits.h"
#include "shell/AppDefaults.h"
#include "platform/log.h"

#include <QSysInfo>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>

namespace zm {
namespace {

// The sender is shared by the main, rotor and radio queues.
struct Sender {
  // Guards all the fields below; each function that touches them takes it first.
  std::mutex mutex;
  // -1 means closed, which makes the next report open a socket.
  int udpSocket = -1;
  int port = kReportPortUdp;  // of the open socket's address
  sockaddr_in broadcastBwAddr{};
  QString broadcastIp;
  int64_t packetCount = 0;
};

// Built on first use; C++ makes that initialisation thread-safe, so whichever queue comes first
// may create it.
Sender& sender() {
  static Sender s;
  return s;
}

// The caller must hold the sender's mutex. The sender's fields are written only once each step has
// succeeded, so a failure leaves it closed and the next report tries again.
bool openSocketLocked(Sender& s, int port) {
  if (!isValidIpAddress(s.broadcastIp)) {
    logLine(QStringLiteral("openBW_UDPPort:Invalid broadcast address: [%1]").arg(s.broadcastIp));
    return false;
  }
  // Close-on-exec keeps child processes from inheriting the socket.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) {
    logf("openBW_UDPPort:Could not open socket on port:%d, error %d %s", port, errno, std::strerror(errno));
    return false;
  }
  const int yes = 1;
  // Without this option the system refuses to send to a broadcast address.
  if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes) != 0) {
    logf("openBW_UDPPort:Could not set socket to broadcast mode on port:%d, error %d %s", port, errno,
         std::strerror(errno));
    ::close(fd);
    return false;
  }
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0) {
    logf("openBW_UDPPort:Could not set socket to reuse mode on port %d, error %d %s", port, errno,
         std::strerror(errno));
    ::close(fd);
    return false;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The cast loses nothing, because reportPort returns a configured port only within 1 to 65535.
  // The address structure needs network byte order.
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (::inet_pton(AF_INET, s.broadcastIp.toLatin1().constData(), &addr.sin_addr) != 1) {
    // An IPv6 text passes the address check but cannot carry an IPv4 broadcast.
    logf("openBW_UDPPort:Could not set ip address: %d %s", errno, std::strerror(errno ? errno : EINVAL));
    ::close(fd);
    return false;
  }
  s.broadcastBwAddr = addr;
  s.udpSocket = fd;
  s.port = port;
  logLine(QStringLiteral("openBW_UDPPort:broadcast ip address:%1:%2 socket: %3")
              .arg(s.broadcastIp)
              .arg(port)
              .arg(fd));
  return true;
}

QString ntop(const sockaddr* sa, const char* what) {
  // An interface may lack a netmask or broadcast address; a null pointer or another address family
  // gives an empty text.
  if (!sa || sa->sa_family != AF_INET) return {};
  char buf[INET_ADDRSTRLEN] = {};
  if (!::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf)) {
    logf("getNetInterface:inet_ntop for %s address failed, Error:[%d - %s]", what, errno, std::strerror(errno));
    return {};
  }
  return QString::fromLatin1(buf);
}

}  // namespace

// Accepts numeric IPv4 and IPv6 texts. Host names fail, as do shortened IPv4 forms with fewer than
// four parts.
bool isValidIpAddress(const QString& text) {
  if (text.isEmpty()) return false;
  const QByteArray bytes = text.toLatin1();
  in_addr v4{};
  in6_addr v6{};
  return ::inet_pton(AF_INET, bytes.constData(), &v4) == 1 || ::inet_pton(AF_INET6, bytes.constData(), &v6) == 1;
}

QString computerName() { return QSysInfo::machineHostName(); }

int reportPort() {
  Defaults& defaults = appDefaults();
  if (!defaults.contains(kReportPortKey)) return kReportPortUdp;
  // The fallback of -1 lies outside the range tested next, so it can never pass as a port.
  const long long port = defaults.integerForKey(kReportPortKey, -1);
  if (port >= 1 && port <= 65535) return static_cast<int>(port);
  // Once per bad value, not once per report.
  static std::mutex mutex;
  static QString lastBad;
  const QString text = defaults.stringForKey(kReportPortKey);
  // Reports come from several queues, so the remembered text needs its own lock. Only the latest
  // bad value is kept: changing to another bad value logs again.
  std::lock_guard<std::mutex> lock(mutex);
  if (text != lastBad) {
    lastBad = text;
    logLine(QStringLiteral("reportPort:%1 [%2] is no port; reports go to %3")
                .arg(QLatin1String(kReportPortKey), text)
                .arg(kReportPortUdp));
  }
  return kReportPortUdp;
}

QString broadcastIp() {
  Sender& s = sender();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.broadcastIp;
}

void setBroadcastIp(const QString& address) {
  Sender& s = sender();
  std::lock_guard<std::mutex> lock(s.mutex);
  // An unchanged address keeps the open socket and the numbering, so getNetInterface can be called
  // repeatedly without restarting the count.
  if (s.broadcastIp == address) return;
  s.broadcastIp = address;
  // A socket aimed at the old address is reopened with the new one on the next report.
  if (s.udpSocket >= 0) {
    ::close(s.udpSocket);
    s.udpSocket = -1;
    s.packetCount = 0;
  }
}

int64_t broadcastPacketCount() {
  Sender& s = sender();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.packetCount;
}

bool sendBroadcastPacket(const QString& report, bool verbose) {
  // Read before the sender's mutex is taken, so the settings lookup and its possible log line do
  // not hold up other senders.
  const int port = reportPort();
  Sender& s = sender();
  std::lock_guard<std::mutex> lock(s.mutex);
  // A changed port setting takes effect with the next report, numbered from 1 like after a close.
  if (s.udpSocket >= 0 && s.port != port) {
    logf("closeUdpPort:udp_socket:[%d]", s.udpSocket);
    ::close(s.udpSocket);
    s.udpSocket = -1;
    s.packetCount = 0;
  }
  if (s.udpSocket < 0 && !openSocketLocked(s, port)) return false;

  // The first report goes out as "00000001 host [text]". Passing all three values in one arg call
  // matters: a "%1" inside the report or the host name is then not taken for a placeholder.
  const QByteArray datagram = QStringLiteral("%1 %2 [%3]")
                                  .arg(QString::number(s.packetCount + 1).rightJustified(8, '0'), computerName(), report)
                                  .toUtf8();
  const ssize_t ret = ::sendto(s.udpSocket, datagram.constData(), static_cast<size_t>(datagram.size()), 0,
                               reinterpret_cast<const sockaddr*>(&s.broadcastBwAddr), sizeof s.broadcastBwAddr);
  // A short send counts as a failure too. The socket stays open and the counter is not raised, so
  // the next report carries the same number.
  if (ret < 0 || ret != datagram.size()) {
    logf("sendBroadcastPacket:Could not send broadcast to port: %d, ret: %d, error no: %d, error: %s.", s.port,
         static_cast<int>(ret), errno, std::strerror(errno));
    return false;
  }
  ++s.packetCount;
  if (verbose)
    logf("sendBroadcastPacket:port: %d, packet_no: %03lld, message: %s.", s.port,
         static_cast<long long>(s.packetCount), datagram.constData());
  return true;
}

// The broadcast address is kept, so a later report reopens the socket by itself, numbered from 1.
void closeUdpPort() {
  Sender& s = sender();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.udpSocket >= 0) {
    logf("closeUdpPort:udp_socket:[%d]", s.udpSocket);
    ::close(s.udpSocket);
    s.udpSocket = -1;
  } else {
    logLine("closeUdpPort:port not open");
  }
  s.packetCount = 0;
}

// Fills the three texts from the first qualifying interface, and sets the address for later
// reports. The result tells whether such an interface with an address was found: it is false
// without one, even when a user-supplied broadcast address was taken over.
bool getNetInterface(QString* address, QString* mask, QString* broadcast, bool verbose) {
  if (!address || !mask || !broadcast) {
    logLine("getNetInterface:missing parameter");
    return false;
  }
  QString userBroadcast;
  if (appDefaults().contains("broadcast_ip_address")) {
    const QString supplied = textSetting(appDefaults(), "broadcast_ip_address").trimmed();
    // An invalid setting is logged and then treated as absent, so the interface's own broadcast
    // address is used.
    if (isValidIpAddress(supplied)) {
      userBroadcast = supplied;
      logLine(QStringLiteral("getNetInterface:user supplied broadcast_ip_address: %1").arg(supplied));
    } else {
      logLine(QStringLiteral("getNetInterface:invalid user supplied broadcast_ip_address: [%1]").arg(supplied));
    }
  }

  ifaddrs* list = nullptr;
  // A failure here returns before the outputs are cleared, so they keep what the caller had in
  // them.
  if (::getifaddrs(&list) != 0) {
    logf("getNetInterface:getifaddrs failed, Error:[%d - %s]", errno, std::strerror(errno));
    return false;
  }
  QString chosenName;
  address->clear();
  mask->clear();
  broadcast->clear();
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    // Entries can come without an address, and one interface can appear once per address family;
    // only the IPv4 entries are used.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    // The broadcast-capable, running, non-loopback interfaces qualify.
    const unsigned flags = i->ifa_flags;
    if (!(flags & IFF_RUNNING) || !(flags & IFF_BROADCAST) || (flags & IFF_LOOPBACK)) continue;
    const QString name = QString::fromLocal8Bit(i->ifa_name);
    const QString host = ntop(i->ifa_addr, "host");
    const QString netmask = ntop(i->ifa_netmask, "mask");
    const QString bcast = ntop(i->ifa_broadaddr, "broadcast");
    // The first match wins. Later ones are still walked through so that the verbose log can list
    // them, with the tick mark on the chosen one. A user-supplied address replaces only the
    // broadcast part, not the host address or the mask.
    const bool chosen = chosenName.isEmpty();
    if (chosen) {
      chosenName = name;
      *address = host;
      *mask = netmask;
      *broadcast = userBroadcast.isEmpty() ? bcast : userBroadcast;
    }
    if (verbose)
      logLine(QStringLiteral("getNetInterface:%1  ip: %2, subnet mask: %3, broadcast: %4 %5")
                  .arg(name, host, netmask, bcast, chosen ? QStringLiteral("✓") : QString()));
  }
  ::freeifaddrs(list);

  // Without a qualifying interface, a user-supplied address still tells where reports go.
  if (chosenName.isEmpty() && !userBroadcast.isEmpty()) *broadcast = userBroadcast;
  // With nothing found, the address set earlier stays in force.
  if (!broadcast->isEmpty()) setBroadcastIp(*broadcast);

  // A link-local address is only logged; the interface still counts as found.
  if (address->startsWith("169.254.")) {
    logLine(QStringLiteral("getNetInterface:APIPA:[%1] [%2] [%3] [%4]\nThe link-local address or Automatic Private "
                           "IP Addressing (APIPA) is used if a machine connected in a DHCP environment is unable to "
                           "acquire an IP address from the DHCP sever.")
                .arg(chosenName, *address, *mask, *broadcast));
  }
  if (!chosenName.isEmpty() && !address->isEmpty()) return true;
  logLine("getNetInterface:No broadcast interface found");
  return false;
}

QString newSatelliteStatusReport(const QString& satName, const QString& channelName) {
  return QStringLiteral("New Satellite Status Report:SatName:%1 channelName:%2").arg(satName, channelName);
}

QString azElRotorReport(double azimuth, double elevation, const QString& satName) {
  // The name is appended after formatting, so its characters never pass through the format string.
  return QString::asprintf("AzEl Rotor Report:Azimuth:%0.2f, Elevation:%0.2f, SatName:", azimuth, elevation) + satName;
}

QString azElRotorStatusReport(const QString& status) { return QStringLiteral("AzEl Rotor Status Report:") + status; }

QString satRadioReport(double downlinkMhz, const QString& downlinkMode, double uplinkMhz, const QString& uplinkMode,
                       const QString& satName, const QString& tone, const QString& ctone, bool showHz) {
  // Six decimals of a megahertz show single hertz, five show tens: 145.987654 becomes "145.987654"
  // or "145.98765".
  const char* format = showHz ? "%0.6f" : "%0.5f";
  return QStringLiteral("Sat Radio Report:Down Mhz:%1, Down Mode:%2, Up MHz:%3, Up Mode:%4, tone:%5, ctone:%6, SatName:%7")
      .arg(QString::asprintf(format, downlinkMhz), downlinkMode, QString::asprintf(format, uplinkMhz), uplinkMode, tone,
           ctone, satName);
}

bool udpAzElRotorFiltered(RotorReportState& state, double azimuth, double elevation, double filter, bool ignoreFilter,
                          const QString& satName, bool verbose) {
  // A NaN recorded in state would make the later comparisons on that axis false and hold back its
  // movements, so such a position is refused before state is touched.
  if (!std::isfinite(azimuth) || !std::isfinite(elevation)) {
    logf("udpAzElRotorFiltered:invalid position [%f, %f] not sent", azimuth, elevation);
    return false;
  }
  const bool moved = std::fabs(azimuth - state.lastRequestedAzimuth) > filter ||
                     std::fabs(elevation - state.lastRequestedElevation) > filter;
  if (!ignoreFilter && !moved) return false;
  // Recorded only for positions that go out, not on each call, so slow drift adds up: steps of 0.4
  // from 100.0 with a filter of 1.0 send at 101.2. The record is made before sending, whatever the
  // send returns.
  state.lastRequestedAzimuth = azimuth;
  state.lastRequestedElevation = elevation;
  return sendBroadcastPacket(azElRotorReport(azimuth, elevation, satName), verbose);
}

}  // namespace zm
