#include "platform/bus.h"

#include "platform/bus_objects.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace zm::bus {
namespace {

struct ObserverEntry {
  QString name;
  Observer observer;
};

std::mutex gMutex;
std::map<int, ObserverEntry> gObservers;
int gNextToken = 1;
detail::PostReceiver* gReceiver = nullptr;
std::map<QString, detail::AppPresence*> gPresences;
std::atomic<bool> gLoggedNoBus{false};

QDBusConnection connection() { return QDBusConnection::sessionBus(); }

bool connectedOrLog(const char* caller) {
  if (!QCoreApplication::instance()) {
    logf("%s:no application object, session bus not used", caller);
    return false;
  }
  if (connection().isConnected()) return true;
  if (!gLoggedNoBus.exchange(true)) {
    logLine(QStringLiteral("%1:no session bus:%2").arg(QString::fromLatin1(caller), connection().lastError().message()));
  }
  return false;
}

}  // namespace

void detail::PostReceiver::onPost(const QString& name, const QString& object, const QVariantMap& userInfo) {
  std::vector<Observer> matching;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    for (const auto& [token, entry] : gObservers)
      if (entry.name == name) matching.push_back(entry.observer);
  }
  for (const auto& o : matching) o(name, object, userInfo);
}

QString serviceName(const QString& program) { return QStringLiteral("com.brambleworks.") + program; }

bool available() { return connectedOrLog("bus"); }

bool post(const QString& name, const QString& object, const QVariantMap& userInfo) {
  if (!connectedOrLog("postDistributedNotification")) return false;
  QDBusMessage signal = QDBusMessage::createSignal(kNotificationPath, kNotificationInterface, "Post");
  signal << name << object << userInfo;
  if (!connection().send(signal)) {
    logLine(QStringLiteral("postDistributedNotification:send failed:[%1] %2").arg(name, connection().lastError().message()));
    return false;
  }
  return true;
}

int addObserver(const QString& name, Observer observer) {
  if (!connectedOrLog("addObserver")) return 0;
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gReceiver) {
    gReceiver = new detail::PostReceiver;
    gReceiver->moveToThread(QCoreApplication::instance()->thread());
    const bool ok = connection().connect(QString(), kNotificationPath, kNotificationInterface, "Post", gReceiver,
                                         SLOT(onPost(QString, QString, QVariantMap)));
    if (!ok) {
      logLine(QStringLiteral("addObserver:cannot subscribe:%1").arg(connection().lastError().message()));
      delete gReceiver;
      gReceiver = nullptr;
      return 0;
    }
  }
  const int token = gNextToken++;
  gObservers[token] = ObserverEntry{name, std::move(observer)};
  return token;
}

void removeObserver(int token) {
  std::lock_guard<std::mutex> lock(gMutex);
  gObservers.erase(token);
}

Claim claimProgramName(const QString& program, const QString& version) {
  if (!connectedOrLog("claimProgramName")) return Claim::NoBus;
  QDBusConnection bus = connection();
  auto reply = bus.interface()->registerService(serviceName(program), QDBusConnectionInterface::DontQueueService,
                                                QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid()) {
    logLine(QStringLiteral("claimProgramName:[%1] %2").arg(program, reply.error().message()));
    return Claim::NoBus;
  }
  if (reply.value() != QDBusConnectionInterface::ServiceRegistered) return Claim::AlreadyRunning;

  std::lock_guard<std::mutex> lock(gMutex);
  if (!gPresences.count(program)) {
    auto* presence = new detail::AppPresence(version);
    // Several programs in one test process share one object path: register it once.
    if (!bus.objectRegisteredAt(kAppPath)) bus.registerObject(kAppPath, presence, QDBusConnection::ExportAllProperties);
    gPresences[program] = presence;
  }
  return Claim::Owned;
}

void releaseProgramName(const QString& program) {
  if (!connection().isConnected()) return;
  connection().interface()->unregisterService(serviceName(program));
}

namespace {
bool registered(QDBusConnection& bus, const QString& program) {
  const auto reply = bus.interface()->isServiceRegistered(serviceName(program));
  return reply.isValid() && reply.value();
}
}  // namespace

bool nameIsOwned(const QString& program) {
  if (!connectedOrLog("nameIsOwned")) return false;
  QDBusConnection bus = connection();
  return registered(bus, program);
}

RunningApp appIsRunning(const QString& program) {
  RunningApp result;
  if (!connectedOrLog("appIsRunning")) return result;
  QDBusConnection bus = connection();
  if (!registered(bus, program)) return result;
  result.running = true;
  QDBusMessage get = QDBusMessage::createMethodCall(serviceName(program), kAppPath,
                                                    "org.freedesktop.DBus.Properties", "Get");
  get << QString::fromLatin1(kAppInterface) << QStringLiteral("Version");
  const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
  if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
    result.version = reply.arguments().first().value<QDBusVariant>().variant().toString();
  } else {
    logLine(QStringLiteral("appIsRunning:[%1] no version:%2").arg(program, reply.errorMessage()));
  }
  return result;
}

}  // namespace zm::bus
