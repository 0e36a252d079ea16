/*
 * Follows whether the machine has a usable IPv4 network and tells the operator when that changes.
 * startNetNotifications takes the present state as a baseline and opens a routing socket; each
 * kernel message then only prompts a fresh readFlags. Changed flags go on to networkStatus, which
 * acts when reachability itself flips. Stopping silences reports at once through stopped_, while
 * the socket and its notifier are closed on the main thread.
 */
#include "shell/NetworkStatus.h"

#include "shell/UdpReports.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/log.h"

#include <QSocketNotifier>

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zm {

NetworkStatus::NetworkStatus(ShellContext& context, Notifications& notifications)
    : context_(context), notifications_(notifications) {
  // Both readers are plain function members, so a caller can replace them before
  // startNetNotifications first uses them.
  readInterface = [](QString* address, QString* mask, QString* broadcast) {
    return getNetInterface(address, mask, broadcast, false);
  };
  readFlags = [] { return currentFlags(); };
}

NetworkStatus::~NetworkStatus() {
  *alive_ = false;
  closeWatch();
}

// The value 2 gives "00000000 00000000 00000000 00000010"; the bit > 0 test keeps a blank off the
// end.
QString NetworkStatus::flagsText(uint32_t flags) {
  QString text;
  for (int bit = 31; bit >= 0; --bit) {
    text += (flags >> bit) & 1U ? QLatin1Char('1') : QLatin1Char('0');
    if (bit % 8 == 0 && bit > 0) text += QLatin1Char(' ');
  }
  return text;
}

uint32_t NetworkStatus::currentFlags() {
  ifaddrs* list = nullptr;
  // A failed lookup counts as no flags, which networkStatus reads as not reachable.
  if (::getifaddrs(&list) != 0) return 0;
  uint32_t flags = 0;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    // getifaddrs may list an interface without an address, so the null test must come before the
    // family is read.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    if ((i->ifa_flags & IFF_RUNNING) && !(i->ifa_flags & IFF_LOOPBACK)) flags |= kReachable;
  }
  ::freeifaddrs(list);
  return flags;
}

bool NetworkStatus::startNetNotifications() {
  stopped_ = false;
  // The baseline is read before the watch exists, so the first kernel message is not reported as a
  // change by itself.
  reachable_ = readInterface(&ipAddress_, &ipMask_, &ipBroad_);
  lastFlags_ = readFlags();
  logLine(QStringLiteral("startNetNotifications:host ip: %1, subnet mask: %2, broadcast: %3")
              .arg(ipAddress_, ipMask_, ipBroad_));
  // A repeated call refreshes the addresses and flags but keeps the one existing watch.
  if (notifier_) return true;

  // The routing socket: links and IPv4 addresses and routes coming and going.
  socket_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV4_ROUTE;
  if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    // Logged before the close, which could overwrite errno.
    logf("startNetNotifications:network watch failed, Error:[%d - %s]", errno, std::strerror(errno));
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    return false;
  }
  notifier_ = new QSocketNotifier(socket_, QSocketNotifier::Read);
  QObject::connect(notifier_, &QSocketNotifier::activated, [this] { routingSocketReadable(); });
  return true;
}

void NetworkStatus::routingSocketReadable() {
  char buffer[8192];
  // The messages' content is thrown away, since the state is read anew below. They must still be
  // emptied out, or the notifier would keep firing on the unread data.
  while (::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
  }
  if (stopped_) return;
  // Like the platform's watch: a report only when the flags changed.
  const uint32_t flags = readFlags();
  if (flags == lastFlags_) return;
  lastFlags_ = flags;
  networkStatus(flags);
}

void NetworkStatus::networkStatus(uint32_t flags) {
  if (stopped_) return;
  // reachable_ still holds the state before this report, so the log shows the old state beside the
  // new flags.
  logLine(QStringLiteral("networkStatus:network reachability:%1 flags:%2")
              .arg(reachable_ ? "YES" : "NO", flagsText(flags)));
  const bool reachable = (flags & kReachable) != 0;
  if (reachable == reachable_) return;
  reachable_ = reachable;
  readInterface(&ipAddress_, &ipMask_, &ipBroad_);
  logLine(QStringLiteral("networkStatus:host ip: %1, subnet mask: %2, broadcast: %3").arg(ipAddress_, ipMask_, ipBroad_));
  // During start-up the change is stored and logged without a notice.
  if (context_.startUpComplete())
    notifications_.showNotificationWithTitle(QStringLiteral("Network Change"), reachable ? QStringLiteral("Network is available")
                                                                                        : QStringLiteral("Network is not available"));
}

void NetworkStatus::stopNetNotifications() {
  stopped_ = true;
  if (mainQueue().isMainThread()) {
    closeWatch();
    return;
  }
  // A socket notifier belongs to its own thread, so a stop from elsewhere leaves the closing to
  // the main queue, and the flag covers the object going first.
  auto alive = alive_;
  mainQueue().post([this, alive] {
    if (*alive) closeWatch();
  });
}

// The notifier goes before its descriptor is closed, so it never watches a closed or reused
// number. Resetting both fields makes a second call harmless and lets startNetNotifications open a
// new watch.
void NetworkStatus::closeWatch() {
  delete notifier_;
  notifier_ = nullptr;
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}

}  // namespace zm
