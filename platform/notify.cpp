#include "platform/notify.h"

#include "platform/log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QUrl>
#include <QVariantMap>

namespace zm {

bool showDesktopNotification(const QString& appName, const QString& title, const QString& body,
                             const QString& imagePath) {
  auto fallback = [&](const QString& why) {
    logLine(QStringLiteral("showNotification:%1:[%2] %3").arg(why, title, body));
    return false;
  };
  if (!QCoreApplication::instance()) return fallback("no application");
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return fallback("no session bus");

  QVariantMap hints;
  if (!imagePath.isEmpty() && QFileInfo(imagePath).isFile())
    hints.insert("image-path", QUrl::fromLocalFile(imagePath).toString());
  QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                     "org.freedesktop.Notifications", "Notify");
  call << appName << uint(0) << QString() << title << body << QStringList() << hints << int(-1);
  const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
  if (reply.type() != QDBusMessage::ReplyMessage) return fallback("no notification service");
  return true;
}

}  // namespace zm
