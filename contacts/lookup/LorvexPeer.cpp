/*
 * Reaches the logger over D-Bus with asynchronous calls, so a slow logger does not hold up its
 * caller. connection() picks the bus for each operation; lookup and importADIF build a message
 * with lorvexCall and send it through callAsync, and replyText reduces the answer to a text or
 * nothing before the handler gets it. The version takes a road of its own: the constructor, an
 * owner change or isRunning starts readVersion, and the answer lands in version_ for a later
 * isRunning to hand out. versionRead_ and versionPending_ keep answers of a former owner out and
 * stop a second question while one is open.
 */
#include "contacts/lookup/LorvexPeer.h"

#include "platform/BusMessage.h"
#include "platform/LogEscape.h"
#include "platform/bus.h"
#include "platform/log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QVariantMap>

namespace zm {
namespace {

QString methodName(const char* method) { return QString::fromLatin1(method); }

// Only builds the message. Qt lets a method call start its service by default, so each caller sets
// the auto-start flag itself before sending.
QDBusMessage lorvexCall(const char* method, const QString& argument) {
  QDBusMessage call = QDBusMessage::createMethodCall(bus::serviceName(kLorvexProgram), kLorvexPath, kLorvexInterface,
                                                     methodName(method));
  call << argument;
  return call;
}

// An error, a wrong signature or an oversized text gives nothing, while a reply without arguments
// gives an empty text. Handlers can so tell a call that succeeded silently from one that failed.
LorvexPeer::Reply replyText(const char* method, const QDBusMessage& reply) {
  if (reply.type() != QDBusMessage::ReplyMessage) {
    logLine(QStringLiteral("Lorvex:%1 failed:%2 %3")
                .arg(methodName(method), escapedForLog(reply.errorName()), escapedForLog(reply.errorMessage())));
    return std::nullopt;
  }
  // A text or nothing; bytes, lists or several values are no answer of the logger's.
  if (reply.signature().isEmpty()) return QString();
  const QByteArray caller = "Lorvex:" + QByteArray(method);
  if (!bus::hasSignature(reply, "s", caller.constData())) return std::nullopt;
  QString text = reply.arguments().first().toString();
  // Every character is at least one byte: a text with more characters than the bound is not encoded.
  const qsizetype bytes = text.size() > kMaxLorvexReplyBytes ? -1 : text.toUtf8().size();
  // The -1 marks a text already too long by its characters, so the log names the unit that was
  // measured. A reply of 40000 "é" passes the character count but makes 80000 bytes, more than the
  // 65536 allowed, and is dropped here.
  if (bytes < 0 || bytes > kMaxLorvexReplyBytes) {
    const QString size =
        bytes < 0 ? QStringLiteral("%1 characters").arg(text.size()) : QStringLiteral("%1 bytes").arg(bytes);
    logLine(QStringLiteral("Lorvex:%1 dropped, the answer is %2 long").arg(methodName(method), size));
    return std::nullopt;
  }
  return text;
}

}  // namespace

BusLorvexPeer::BusLorvexPeer(QString connectionName)
    : connectionName_(std::move(connectionName)), context_(std::make_unique<QObject>()) {
  // Without a bus no watcher is set up and no version is read; the other methods ask connection()
  // again on each call.
  std::optional<QDBusConnection> bus = connection();
  if (!bus) return;
  // The watcher is set up before the first version read, so a change of owner after that read is
  // noticed. Its parent is context_, which goes with the peer, so the captured this is not used
  // after the peer is gone.
  auto* watcher = new QDBusServiceWatcher(bus::serviceName(kLorvexProgram), *bus,
                                          QDBusServiceWatcher::WatchForOwnerChange, context_.get());
  QObject::connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, context_.get(),
                   [this](const QString&, const QString&, const QString& newOwner) { ownerChanged(newOwner); });
  readVersion();
}

BusLorvexPeer::~BusLorvexPeer() = default;

// Runs when the name is gained, lost or passed on; newOwner is empty when the logger has gone, and
// then the version just stays unknown.
void BusLorvexPeer::ownerChanged(const QString& newOwner) {
  version_.clear();
  ++versionRead_;  // an answer of the owner before no longer counts
  // The dropped answer returns before it clears this flag, so it is cleared here; left set, it
  // would keep isRunning from asking again.
  versionPending_ = false;
  if (!newOwner.isEmpty()) readVersion();
}

void BusLorvexPeer::readVersion() {
  std::optional<QDBusConnection> bus = connection();
  if (!bus) return;
  QDBusMessage get = QDBusMessage::createMethodCall(bus::serviceName(kLorvexProgram), bus::kAppPath,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << QString::fromLatin1(bus::kAppInterface) << QStringLiteral("Version");
  get.setAutoStartService(false);  // a version question never starts the logger
  const unsigned request = ++versionRead_;
  versionPending_ = true;
  auto* watcher = new QDBusPendingCallWatcher(bus->asyncCall(get, kLorvexCallTimeoutMs), context_.get());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_.get(),
                   [this, request](QDBusPendingCallWatcher* w) {
                     w->deleteLater();
                     // The first read carries 1. If the owner changes while it is open,
                     // ownerChanged makes the counter 2 and the new read 3, so the answer carrying
                     // 1 is ignored.
                     if (request != versionRead_) return;
                     versionPending_ = false;
                     const QDBusMessage reply = w->reply();
                     if (reply.type() == QDBusMessage::ReplyMessage) {
                       const std::optional<QString> version =
                           bus::variantText(reply, bus::kMaxVersionChars, "Lorvex:Version");
                       // version_ stays empty after an unusable answer, which makes the next
                       // isRunning ask again.
                       if (!version) return;
                       version_ = *version;
                       logLine(QStringLiteral("Lorvex:Version [%1]").arg(escapedForLog(version_)));
                     } else if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") &&
                                reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
                       // Not running is no failure; a logger that does not answer is.
                       logLine(QStringLiteral("Lorvex:Version not read:%1 %2")
                                   .arg(escapedForLog(reply.errorName()), escapedForLog(reply.errorMessage())));
                     }
                   });
}

// The returned object is a handle to a shared connection, so handing it out by value opens nothing
// new.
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
  // Cleared first, so a false result never leaves an older version text with the caller.
  if (version) version->clear();
  bool running = false;
  if (connectionName_.isEmpty()) {
    running = bus::nameIsOwned(kLorvexProgram);
  } else if (const std::optional<QDBusConnection> bus = connection()) {
    // This waits for the bus daemon, not for the logger. A query that fails counts as not running.
    const auto registered = bus->interface()->isServiceRegistered(bus::serviceName(kLorvexProgram));
    running = registered.isValid() && registered.value();
  }
  if (!running) return false;
  // No answer yet (or the last read failed): ask again for the next time, without waiting now.
  if (version_.isEmpty() && !versionPending_) readVersion();
  // May still be empty for a running logger: the answer to a question asked just above arrives
  // only through the event loop.
  if (version) *version = version_;
  return true;
}

// The watcher has no parent and deletes itself after the reply, so done runs even if the peer was
// destroyed in the meantime; handlers must guard whatever they captured. A timeout arrives as an
// error reply and reaches done as nothing. The method pointer is kept until then, so it has to be
// a string literal or live as long.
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
  // Carries the same name, object text and user info as the post above, but on the named
  // connection.
  QDBusMessage signal = QDBusMessage::createSignal(bus::kNotificationPath, bus::kNotificationInterface,
                                                   QStringLiteral("Post"));
  signal << QString::fromLatin1(kLoggedQsoNotification) << QStringLiteral("string object") << userInfo;
  // True means the signal was queued for sending; a signal has no reply, so it does not tell
  // whether a logger took it.
  return bus->send(signal);
}

}  // namespace zm
