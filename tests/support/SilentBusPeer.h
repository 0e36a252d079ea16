#pragma once
// A service on the session bus that takes every call and never answers: a keyring sitting on an
// unlock prompt, a notification daemon that hangs. It lives on a connection of its own; leaving the
// bus makes the bus answer the callers' pending calls with an error.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

#include <mutex>

namespace zm::test {

class SilentBusPeer : public QDBusVirtualObject {
 public:
  // service: a well-known name to own (only when nobody owns it); empty: callers use service().
  SilentBusPeer(const QString& connectionName, const QString& path, const QString& service = {})
      : name_(connectionName), path_(path), bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {
    if (!bus_.isConnected()) return;
    if (!service.isEmpty()) {
      QDBusConnectionInterface* daemon = bus_.interface();
      const auto owned = daemon->isServiceRegistered(service);
      if (!owned.isValid() || owned.value()) return;  // never take another's service
      if (!bus_.registerService(service)) return;
      service_ = service;
    } else {
      service_ = bus_.baseService();
    }
    ok_ = bus_.registerVirtualObject(path_, this, QDBusConnection::SubPath);
  }
  ~SilentBusPeer() override { leave(); }

  bool ok() const { return ok_; }
  QString service() const { return service_; }
  // How many calls of the method came in.
  int calls(const QString& member) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(members_.count(member));
  }
  int allCalls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(members_.size());
  }
  void leave() {
    if (left_) return;
    left_ = true;
    bus_.unregisterObject(path_, QDBusConnection::UnregisterTree);
    bus_ = QDBusConnection(QString());  // the last reference goes, so the connection really closes
    QDBusConnection::disconnectFromBus(name_);
  }

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
    std::lock_guard<std::mutex> lock(mutex_);
    members_ << message.member();
    return true;  // taken, never answered
  }

 private:
  QString name_;
  QString path_;
  QDBusConnection bus_;
  QString service_;
  bool ok_ = false;
  bool left_ = false;
  mutable std::mutex mutex_;
  QStringList members_;
};

}  // namespace zm::test
