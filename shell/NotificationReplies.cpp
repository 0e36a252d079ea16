/*
 * Sends notifications over the session bus and matches typed answers to them. The constructor
 * subscribes to the reply signal; post sends the call and, when the service answers, stores the
 * identifier it assigned in ids_. notificationReplied passes on only answers whose identifier is
 * in that set, and each one once.
 */
#include "shell/NotificationReplies.h"

#include "platform/BusMessage.h"
#include "platform/log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

namespace zm {

namespace {
const char* const kPath = "/org/freedesktop/Notifications";
const char* const kInterface = "org.freedesktop.Notifications";
}  // namespace

NotificationReplies::NotificationReplies(QString service) : service_(std::move(service)) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Without a bus the object still exists; post tests the connection itself and logs the text
  // instead.
  if (!bus.isConnected()) return;
  // The result decides whether the destructor has a subscription to undo. When it fails,
  // notifications can still be posted.
  listening_ = bus.connect(service_, kPath, kInterface, "NotificationReplied", this,
                           SLOT(notificationReplied(QDBusMessage)));
  if (!listening_) logLine("showNotification:replies to notifications cannot be heard");
}

NotificationReplies::~NotificationReplies() {
  if (listening_)
    QDBusConnection::sessionBus().disconnect(service_, kPath, kInterface, "NotificationReplied", this,
                                             SLOT(notificationReplied(QDBusMessage)));
}

void NotificationReplies::post(const QString& appName, const QString& title, const QString& body,
                               const QString& imagePath) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    logLine(QStringLiteral("showNotification:no session bus:[%1] %2").arg(title, body));
    return;
  }
  QVariantMap hints;
  if (!imagePath.isEmpty() && QFileInfo(imagePath).isFile())
    hints.insert("image-path", QUrl::fromLocalFile(imagePath).toString());
  // D-Bus derives the signature from the C++ types, so the uint and int casts below matter. The 0
  // asks for a new notification rather than replacing one, and -1 leaves the display time to the
  // server.
  QDBusMessage call = QDBusMessage::createMethodCall(service_, kPath, kInterface, "Notify");
  // A server without the reply capability shows the notification and ignores the action.
  call << appName << uint(0) << QString() << title << body << QStringList{"inline-reply", "Reply"} << hints << int(-1);
  // The answer arrives through the watcher, so the main thread does not block; after 5000 ms
  // without one the call ends as an error and is logged below.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), this);
  QPointer<NotificationReplies> self(this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [self, title, body](QDBusPendingCallWatcher* w) {
    const QDBusMessage reply = w->reply();
    // Deleted later because the watcher is still emitting the signal that runs this code.
    w->deleteLater();
    if (reply.type() != QDBusMessage::ReplyMessage) {
      logLine(QStringLiteral("showNotification:no notification service:[%1] %2").arg(title, body));
      return;
    }
    // Checked before first() is called, so the argument is known to exist and to be an unsigned
    // integer.
    if (!bus::hasSignature(reply, "u", "showNotification")) return;
    if (self) self->ids_.insert(reply.arguments().first().toUInt());
  });
}

void NotificationReplies::notificationReplied(const QDBusMessage& message) {
  if (!bus::hasSignature(message, "us", "userNotificationCenter:didActivateNotification")) return;
  const uint id = message.arguments().at(0).toUInt();
  const QString text = message.arguments().at(1).toString();
  if (!ids_.count(id)) return;  // another program's notification
  // Erased before the callback, so a repeated signal for the same identifier is ignored.
  ids_.erase(id);
  if (replied) replied(text);
}

}  // namespace zm
