#include "contacts/lookup/LorvexPeer.h"

#include "platform/bus.h"
#include "platform/log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QVariantMap>

namespace zm {
namespace {

QString methodName(const char* method) { return QString::fromLatin1(method); }

QDBusMessage lorvexCall(const char* method, const QString& argument) {
  QDBusMessage call = QDBusMessage::createMethodCall(bus::serviceName(kLorvexProgram), kLorvexPath, kLorvexInterface,
                                                     methodName(method));
  call << argument;
  return call;
}

LorvexPeer::Reply replyText(const char* method, const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ReplyMessage) {
    logLine(QStringLiteral("Lorvex:%1 failed:%2 %3").arg(methodName(method), reply.errorName(), reply.errorMessage()));
    return std::nullopt;
  }
  return reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
}

}  // namespace

BusLorvexPeer::BusLorvexPeer(QString connectionName) : connectionName_(std::move(connectionName)) {}

std::optional<QDBusConnection> BusLorvexPeer::connection() const {
  // The session bus is checked through the platform (one log line when there is none); a named
  // connection is the caller's own.
  if (connectionName_.isEmpty()) {
    if (!bus::available()) return std::nullopt;
    return QDBusConnection::sessionBus();
  }
  QDBusConnection named(connectionName_);
  if (!named.isConnected()) return std::nullopt;
  return named;
}

bool BusLorvexPeer::isRunning(QString* version) {
  if (version) version->clear();
  if (connectionName_.isEmpty()) {
    if (!version) return bus::nameIsOwned(kLorvexProgram);
    const bus::RunningApp app = bus::appIsRunning(kLorvexProgram);
    *version = app.version;
    return app.running;
  }
  const std::optional<QDBusConnection> bus = connection();
  if (!bus) return false;
  const auto registered = bus->interface()->isServiceRegistered(bus::serviceName(kLorvexProgram));
  if (!registered.isValid() || !registered.value()) return false;
  if (!version) return true;
  QDBusMessage get = QDBusMessage::createMethodCall(bus::serviceName(kLorvexProgram), bus::kAppPath,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << QString::fromLatin1(bus::kAppInterface) << QStringLiteral("Version");
  const QDBusMessage reply = bus->call(get, QDBus::Block, 2000);
  if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
    *version = reply.arguments().first().value<QDBusVariant>().variant().toString();
  return true;
}

void BusLorvexPeer::callAsync(QDBusConnection& bus, const QDBusMessage& message, const char* method,
                              ReplyHandler done) {
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, kLorvexCallTimeoutMs));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [done, method](QDBusPendingCallWatcher* w) {
    const Reply reply = replyText(method, w->reply());
    w->deleteLater();
    if (done) done(reply);
  });
}

void BusLorvexPeer::lookup(const QString& call, ReplyHandler done) {
  std::optional<QDBusConnection> bus = connection();
  if (!bus) {
    if (done) done(std::nullopt);
    return;
  }
  QDBusMessage message = lorvexCall("Lookup", call);
  // Only a running logger is asked to look a call up; nothing is started for it.
  message.setAutoStartService(false);
  callAsync(*bus, message, "Lookup", std::move(done));
}

void BusLorvexPeer::importADIF(const QString& adif, ReplyHandler done) {
  std::optional<QDBusConnection> bus = connection();
  if (!bus) {
    if (done) done(std::nullopt);
    return;
  }
  QDBusMessage message = lorvexCall("ImportADIF", adif);
  // The bus starts the logger where its service file is installed, then delivers the call.
  message.setAutoStartService(true);
  callAsync(*bus, message, "ImportADIF", std::move(done));
}

bool BusLorvexPeer::postLoggedQso(const QString& call, const QString& adif) {
  QVariantMap userInfo;
  userInfo.insert(QStringLiteral("call"), call);
  userInfo.insert(QStringLiteral("qso"), adif);
  if (connectionName_.isEmpty()) return bus::post(kLoggedQsoNotification, QStringLiteral("string object"), userInfo);
  const std::optional<QDBusConnection> bus = connection();
  if (!bus) return false;
  QDBusMessage signal = QDBusMessage::createSignal(bus::kNotificationPath, bus::kNotificationInterface,
                                                   QStringLiteral("Post"));
  signal << QString::fromLatin1(kLoggedQsoNotification) << QStringLiteral("string object") << userInfo;
  return bus->send(signal);
}

}  // namespace zm
