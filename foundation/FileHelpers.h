#pragma once
// File and folder helpers: opening a file with the desktop's application, paths in the private
// temporary folder, modification dates and folder creation with a user notification.

#include <QDateTime>
#include <QString>

#include <functional>

namespace zm {

// Opens the file with the desktop's default application for it (xdg-open, not waited for). The
// application name ("TextEdit", "Preview") only says what kind of viewer is meant. Failures are logged.
void openFileWithApp(const QString& path, const QString& applicationName);
// The private temporary folder followed by "/" and the name; empty (logged) for an empty name.
QString temporaryFilePath(const QString& fileName);
// The file's modification time; invalid when nothing is there (silently) or its attributes cannot be
// read (logged).
QDateTime localFileModDate(const QString& path);
// Creates the folder and its parents unless a folder is there, logs the outcome and tells the user.
void createFolderIfNeeded(const QString& path);

// Posts a user notification; false with a reason when it was not delivered. Tests replace it.
using UserNotifier = std::function<bool(const QString& title, const QString& body, QString* reason)>;
// Installs a notifier; an empty one restores the desktop notifications.
void setUserNotifier(UserNotifier notifier);

}  // namespace zm
