#pragma once
// Desktop notifications (org.freedesktop.Notifications). When no notification service answers,
// the notification becomes one log line.

#include <QString>

namespace zm {

// True when a notification service took it.
bool showDesktopNotification(const QString& appName, const QString& title, const QString& body,
                             const QString& imagePath = {});

}  // namespace zm
