#pragma once
// Desktop notifications (org.freedesktop.Notifications). Sent without waiting for the service: a
// service that is slow or never answers holds up nothing. When no service takes a notification, it
// becomes one log line.

#include <QString>

#include <functional>

namespace zm {

// Sends the notification from any thread. False (logged) when there is no bus to send it on; a
// service that refuses it or does not answer is logged when that is known and told to `failed`
// (on the application's thread) with the reason.
bool showDesktopNotification(const QString& appName, const QString& title, const QString& body,
                             const QString& imagePath = {},
                             std::function<void(const QString& reason)> failed = {});

// The notification service's bus name (tests give a stand-in's); empty restores the desktop's.
void setDesktopNotificationService(const QString& service);

}  // namespace zm
