/*
 * Takes a notification from its caller to the desktop by way of the main queue. show turns an
 * optional picture into a PNG file, then hands everything to the post hook if one is set, or else
 * to a NotificationReplies made on first use. A typed answer comes back through
 * didActivateNotification and ends in the log.
 */
#include "shell/Notifications.h"

#include "shell/NotificationReplies.h"
#include "foundation/FileHelpers.h"
#include "platform/dispatch.h"
#include "platform/LogEscape.h"
#include "platform/log.h"

#include <QBuffer>
#include <QFile>

namespace zm {

Notifications::Notifications() = default;
// Defined here, where NotificationReplies is a complete type, as destroying what make_unique
// created requires.
Notifications::~Notifications() = default;

// One fixed name, so each picture takes the place of the last.
QString Notifications::imagePath() { return temporaryFilePath("notification.png"); }

void Notifications::showNotificationWithTitle(const QString& title, const QString& text,
                                              const std::optional<QImage>& image) {
  // Text and picture are captured by value, because the caller's references may be gone when the
  // task runs.
  mainQueue().post([this, title, text, image] { show(title, text, image); });
}

void Notifications::show(const QString& title, const QString& text, const std::optional<QImage>& image) {
  QString attachment;
  if (image) {
    const QString path = imagePath();
    // An older picture is never shown with this notification.
    QFile::remove(path);
    // A null picture, or one that can't be encoded or written, leaves attachment empty; the
    // notification still goes out, without a picture.
    if (image->isNull()) {
      logLine("saveImage:image ref");
    } else {
      QByteArray png;
      QBuffer buffer(&png);
      if (!buffer.open(QIODevice::WriteOnly) || !image->save(&buffer, "PNG") ||
          !saveOperatorFile(path, png, QStringLiteral("saveImage"), TellOperator::logOnly)) {
        logLine("saveImage:could not write to file");
      } else {
        attachment = path;
      }
    }
  }
  if (post) {
    post(title, text, attachment);
  } else {
    // Kept for later notifications, since it holds the identifiers by which their answers are
    // recognised.
    if (!desktop_) {
      desktop_ = std::make_unique<NotificationReplies>(service);
      desktop_->replied = [this](const QString& reply) { didActivateNotification(reply); };
    }
    desktop_->post("Zelmora", title, text, attachment);
  }
}

void Notifications::didActivateNotification(const QString& reply) {
  if (reply.isEmpty()) return;
  logLine(QStringLiteral("userNotificationCenter:didActivateNotification:[%1]").arg(escapedForLog(reply)));
}

}  // namespace zm
