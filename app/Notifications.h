#pragma once
// User notifications on the desktop. Callable from any queue; the work runs on the main queue. An
// image goes with the notification as a PNG file in the private temporary folder.

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace zm {

class Notifications {
 public:
  void showNotificationWithTitle(const QString& title, const QString& informativeText, const std::optional<QImage>& image = std::nullopt);
  // The main-queue part (also what tests call).
  void show(const QString& title, const QString& informativeText, const std::optional<QImage>& image);
  // A reply typed into a notification.
  void didActivateNotification(const QString& reply);

  // The poster (the desktop by default; tests record).
  std::function<void(const QString& title, const QString& text, const QString& imagePath)> post;

  static QString imagePath();
};

}  // namespace zm
