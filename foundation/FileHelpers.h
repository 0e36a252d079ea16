#pragma once
// File and folder helpers: opening a file with the desktop's application, paths in the private
// temporary folder, modification dates and folder creation with a user notification.

#include <QByteArray>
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

// How a failed write of the operator's file reaches the operator.
enum class TellOperator {
  onceByNotification,  // a user notification, once until the file is written again
  byCaller,            // the caller shows its own alert (a command the operator just gave)
  logOnly              // copies of downloaded data: the old copy stays in use, the next run tries again
};
// Replaces the file with data only once every byte is written and on disk; on failure the old file
// stays whole and the failure is logged with the caller's name, the path and the system's error.
// failedStep, when given, receives what failed ("open", "write", "sync", "close", "rename").
bool saveOperatorFile(const QString& path, const QByteArray& data, const QString& caller,
                      TellOperator tell = TellOperator::onceByNotification, QString* failedStep = nullptr);
// Appends whole records: a record that cannot be written completely is taken back; told as above.
bool appendOperatorFile(const QString& path, const QByteArray& data, const QString& caller,
                        TellOperator tell = TellOperator::onceByNotification);

// Routes the settings files of this process through saveOperatorFile, so a failed save is logged with
// its step and error and told once like any other operator file. Each program that keeps settings
// calls it before its first save.
void writeSettingsAsOperatorFiles();

// Keeps a copy of a file found cut short beside it ("<name>.cut-<UTC time>"), logs and tells the
// operator; the copy's path, or empty when it could not be made.
QString keepCutFileCopy(const QString& path, const QString& caller, const QString& what);

// Posts a user notification; false with a reason when it was not delivered. Tests replace it.
using UserNotifier = std::function<bool(const QString& title, const QString& body, QString* reason)>;
// Installs a notifier; an empty one restores the desktop notifications.
void setUserNotifier(UserNotifier notifier);

}  // namespace zm
