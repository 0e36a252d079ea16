/*
 * Builds a Notify call on whichever thread asks, then sends it asynchronously from the
 * application's thread, queueing it there if necessary. Problems known at once are logged and
 * returned as false; later ones reach the watcher in send(), which logs them and calls the failure
 * callback.
 */
#include "platform/notify.h"

#include "platform/log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <QVariantMap>

#include <mutex>

namespace zm {

namespace {

// Milliseconds to wait for a reply before the pending call finishes with an error.
constexpr int kNotifyAnswerMs = 5000;

std::mutex gServiceMutex;
QString gService;

QString notificationService() {
  std::lock_guard<std::mutex> lock(gServiceMutex);
  return gService.isEmpty() ? QStringLiteral("org.freedesktop.Notifications") : gService;
}

// On the application's thread, whose event loop delivers the answer.
void send(QDBusMessage call, const QString& title, const QString& body,
          const std::function<void(const QString&)>& failed) {
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kNotifyAnswerMs));
  // The lambda copies the texts and callback because send() has returned by the time the answer
  // arrives.
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [title, body, failed](QDBusPendingCallWatcher* w) {
                     // Deletion is deferred because the watcher is still emitting this signal.
                     w->deleteLater();
                     if (!w->isError()) return;
                     logLine(QStringLiteral("showNotification:no notification service:[%1] %2").arg(title, body));
                     if (failed) failed(w->error().message());
                   });
}

}  // namespace

void setDesktopNotificationService(const QString& service) {
  std::lock_guard<std::mutex> lock(gServiceMutex);
  gService = service;
}

bool showDesktopNotification(const QString& appName, const QString& title, const QString& body,
                             const QString& imagePath, std::function<void(const QString& reason)> failed) {
  // Logs and yields false for a direct return; the failed callback is not called on these paths.
  auto fallback = [&](const QString& why) {
    logLine(QStringLiteral("showNotification:%1:[%2] %3").arg(why, title, body));
    return false;
  };
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return fallback("no application");
  if (!QDBusConnection::sessionBus().isConnected()) return fallback("no session bus");

  QVariantMap hints;
  if (!imagePath.isEmpty() && QFileInfo(imagePath).isFile())
    hints.insert("image-path", QUrl::fromLocalFile(imagePath).toString());
  // Only the bus name is configurable, so a replacement service must offer this same object path
  // and interface.
  QDBusMessage call = QDBusMessage::createMethodCall(notificationService(), "/org/freedesktop/Notifications",
                                                     "org.freedesktop.Notifications", "Notify");
  // The order and exact types form the D-Bus signature, hence the explicit uint and int.
  call << appName << uint(0) << QString() << title << body << QStringList() << hints << int(-1);
  if (QThread::currentThread() == app->thread()) {
    send(call, title, body, failed);
  } else {
    // Everything is captured by value, as the caller's references may be gone when the queued call
    // runs.
    QMetaObject::invokeMethod(app, [call, title, body, failed] { send(call, title, body, failed); }, Qt::QueuedConnection);
  }
  // True means the call was handed on, not that the notification was shown.
  return true;
}

}  // namespace zm
