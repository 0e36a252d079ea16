#pragma once
// The network reachability watch: the interface's IPv4 address, subnet mask and broadcast address,
// and a notice when the network comes or goes. The kernel's routing socket tells of address and link
// changes; the state is worked out anew from the interfaces at each one.

#include "shell/ShellContext.h"
#include "shell/Notifications.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace zm {

class NetworkStatus {
 public:
  // The flag of a reachable network in the reachability flags.
  static constexpr uint32_t kReachable = 2;

  NetworkStatus(ShellContext& context, Notifications& notifications);
  ~NetworkStatus();
  NetworkStatus(const NetworkStatus&) = delete;
  NetworkStatus& operator=(const NetworkStatus&) = delete;

  // startNetNotifications (main thread): the addresses read and logged, the watch started. False when
  // the watch could not be made (logged); the addresses of the start then stay.
  bool startNetNotifications();
  // stopNetNotifications (any thread): no notices from now on.
  void stopNetNotifications();
  // networkStatus: one reachability report with its flags (main thread).
  void networkStatus(uint32_t flags);

  // 32 digits, most significant first, a blank between groups of eight.
  static QString flagsText(uint32_t flags);
  // The flags of the interfaces now: kReachable while a running, non-loopback interface has an IPv4
  // address.
  static uint32_t currentFlags();

  bool networkIsReachable() const { return reachable_; }
  QString ipAddress() const { return ipAddress_; }
  QString ipMask() const { return ipMask_; }
  QString ipBroad() const { return ipBroad_; }
  bool watching() const { return notifier_ != nullptr; }

  // Reads the interface's addresses (default: the reports' interface lookup); true when one was found.
  std::function<bool(QString* address, QString* mask, QString* broadcast)> readInterface;
  // The flags now (default: currentFlags).
  std::function<uint32_t()> readFlags;

 private:
  void routingSocketReadable();
  void closeWatch();

  ShellContext& context_;
  Notifications& notifications_;
  bool reachable_ = false;
  QString ipAddress_, ipMask_, ipBroad_;
  int socket_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  uint32_t lastFlags_ = 0;
  std::atomic<bool> stopped_{false};
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace zm
