#include "contacts/lookup/LorvexPeer.h"

#include "platform/bus.h"
#include "platform/log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace zm {
namespace {

std::optional<QString> callLorvex(const char* method, const QString& argument) {
  if (!bus::available()) return std::nullopt;
  QDBusMessage call = QDBusMessage::createMethodCall(bus::serviceName(kLorvexProgram), kLorvexPath, kLorvexInterface,
                                                     QString::fromLatin1(method));
  call << argument;
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kLorvexCallTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    logLine(QStringLiteral("Lorvex:%1 failed:%2 %3")
                .arg(QString::fromLatin1(method), reply.errorName(), reply.errorMessage()));
    return std::nullopt;
  }
  return reply.arguments().isEmpty() ? QString() : reply.arguments().first().toString();
}

}  // namespace

bool BusLorvexPeer::isRunning(QString* version) {
  const bus::RunningApp app = bus::appIsRunning(kLorvexProgram);
  if (version) *version = app.version;
  return app.running;
}

std::optional<QString> BusLorvexPeer::lookup(const QString& call) { return callLorvex("Lookup", call); }

std::optional<QString> BusLorvexPeer::importADIF(const QString& adif) { return callLorvex("ImportADIF", adif); }

bool BusLorvexPeer::postLoggedQso(const QString& call, const QString& adif) {
  QVariantMap userInfo;
  userInfo.insert(QStringLiteral("call"), call);
  userInfo.insert(QStringLiteral("qso"), adif);
  return bus::post(kLoggedQsoNotification, QStringLiteral("string object"), userInfo);
}

}  // namespace zm
