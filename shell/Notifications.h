#pragma once
// User notifications on the desktop. Callable from any queue; the work runs on the main queue. An
// image goes with the notification as a PNG file in the private temporary folder; the operator's
// typed reply to one comes back as didActivateNotification.

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace zm {

class NotificationReplies;

class Notifications {
 public:
  Notifications();
  ~Notifications();
  void showNotificationWithTitle(const QString& title, const QString& informativeText, const std::optional<QImage>& image = std::nullopt);
  // The main-queue part (also what tests call).
  void show(const QString& title, const QString& informativeText, const std::optional<QImage>& image);
  // A reply typed into a notification.
  void didActivateNotification(const QString& reply);

  // The poster (the desktop by default; tests record).
  std::function<void(const QString& title, const QString& text, const QString& imagePath)> post;
  // The desktop's notification service; a typed answer to one of ours is didActivateNotification.
  QString service = QStringLiteral("org.freedesktop.Notifications");

  static QString imagePath();

 private:
  std::unique_ptr<NotificationReplies> desktop_;  // made on the first notification (main thread)
};

}  // namespace zm
