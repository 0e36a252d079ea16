/*
 * Writes operator files and reports the outcome, and offers small helpers for temporary paths,
 * modification times, folders and viewers. Saves and appends both end in one reporting step, which
 * logs a failure and, if asked, notifies once per path until a write of that path succeeds.
 * Notifications go to an installed notifier if there is one, otherwise to the desktop. The
 * notifier and the set of failed paths are process-wide, each behind its own mutex.
 */
#include "foundation/FileHelpers.h"

#include "platform/FileWrite.h"
#include "platform/defaults.h"
#include "platform/log.h"
#include "platform/notify.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

namespace zm {
namespace {

std::mutex gNotifierMutex;
UserNotifier gNotifier;

void logNotificationError(const QString& title, const QString& reason) {
  logLine(QString("createFolderIfNeeded:%1 Notification Error:%2").arg(title, reason));
}

// Posts without waiting for the desktop's service; its refusal, if any, is logged when it comes.
bool postUserNotification(const QString& title, const QString& body, QString* reason) {
  // The notifier is copied under the lock and called after it is released, so a slow notifier
  // blocks nobody and one that calls setUserNotifier does not deadlock.
  UserNotifier notifier;
  {
    std::lock_guard<std::mutex> lock(gNotifierMutex);
    notifier = gNotifier;
  }
  if (notifier) return notifier(title, body, reason);
  QString app = QCoreApplication::applicationName();
  if (app.isEmpty()) app = QStringLiteral("Zelmora");
  // The callback can run after this function has returned, so it holds its own copy of the title.
  if (showDesktopNotification(app, title, body, {}, [title](const QString& why) { logNotificationError(title, why); }))
    return true;
  if (reason) *reason = QStringLiteral("no notification service took it");
  return false;
}

std::mutex gFailedMutex;
// Paths are compared as spelled: a relative and an absolute path to one file count as two files.
std::set<QString>& failedFiles() {
  static std::set<QString> files;
  return files;
}

// Logs a failed write and tells the operator once per file until a write of it succeeds again.
bool reportWrite(const FileWriteResult& result, const QString& path, const QString& caller, TellOperator tell) {
  bool firstFailure = false;
  {
    // The lock covers only the set; logging and notifying happen after it is released.
    std::lock_guard<std::mutex> lock(gFailedMutex);
    if (result.ok) {
      failedFiles().erase(path);
      return true;
    }
    // insert().second is true only if the path was not yet in the set. For the outcomes fail,
    // fail, ok, fail, the first and the last failure notify, while all three are logged.
    firstFailure = failedFiles().insert(path).second;
  }
  logLine(QStringLiteral("%1:Error writing %2, the previous file is kept: %3")
              .arg(caller, path, describeFileWriteError(result)));
  if (tell == TellOperator::onceByNotification && firstFailure) {
    const QString title = QStringLiteral("File Not Saved");
    const QString body = QStringLiteral("Could not write %1: %2 (%3). The previous file was kept.")
                             .arg(path, QString::fromLocal8Bit(std::strerror(result.error)))
                             .arg(result.error);
    QString reason;
    if (!postUserNotification(title, body, &reason))
      logLine(QStringLiteral("%1:%2 Notification Error:%3").arg(caller, title, reason));
  }
  return false;
}

// mkdir -p with the system's reason on failure.
bool makeFolders(const QString& path, QString* reason) {
  const QByteArray full = QFileInfo(path).absoluteFilePath().toLocal8Bit();
  // Starts at 1 to step over the root slash; a slash or the end of the text closes a prefix.
  // "/a/b" tries "/a" at i = 2 and "/a/b" at i = 4. Folders made before a failure stay.
  for (qsizetype i = 1; i <= full.size(); ++i) {
    if (i != full.size() && full.at(i) != '/') continue;
    const QByteArray part = full.left(i);
    if (::mkdir(part.constData(), 0755) == 0) continue;
    // Saved at once, because the stat call below can overwrite errno.
    const int err = errno;
    struct stat st {};
    // An existing folder, or a link to one, is fine, even if another process made it a moment ago.
    // Anything else in the way is reported as "not a directory" instead of "file exists".
    if (err == EEXIST && ::stat(part.constData(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    *reason = QString::fromLocal8Bit(std::strerror(err == EEXIST ? ENOTDIR : err));
    return false;
  }
  return true;
}

}  // namespace

bool saveOperatorFile(const QString& path, const QByteArray& data, const QString& caller, TellOperator tell,
                      QString* failedStep) {
  const FileWriteResult result = replaceFileContents(path, data);
  // Assigned whatever the outcome, so the return value, not this text, tells whether the save
  // failed.
  if (failedStep) *failedStep = result.step;
  return reportWrite(result, path, caller, tell);
}

bool appendOperatorFile(const QString& path, const QByteArray& data, const QString& caller, TellOperator tell) {
  // Shares the set of failed paths with saveOperatorFile: a successful append also re-arms the
  // notification for a failed save of the same path.
  return reportWrite(appendWhole(path, data), path, caller, tell);
}

void writeSettingsAsOperatorFiles() {
  Defaults::setFileWriter([](const QString& path, const QByteArray& data) {
    return saveOperatorFile(path, data, QStringLiteral("writeSettingsFile"));
  });
}

QString keepCutFileCopy(const QString& path, const QString& caller, const QString& what) {
  // "log.adi" becomes "log.adi.cut-20010101-000000". The stamp has whole seconds, so a second copy
  // within the same second takes the same name.
  const QString copy =
      path + QStringLiteral(".cut-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QFile source(path);
  // A source that cannot be opened gets a made-up failed result, so the branch below handles a
  // failed read and a failed write alike.
  const FileWriteResult written =
      source.open(QIODevice::ReadOnly) ? replaceFileContents(copy, source.readAll()) : FileWriteResult{false, EIO, QStringLiteral("read")};
  QString body;
  if (written.ok) {
    logLine(QStringLiteral("%1:%2 %3 ends cut short; a copy is kept at %4").arg(caller, what, path, copy));
    body = QStringLiteral("%1 ends cut short, perhaps by a full disk. A copy of it is kept at %2.").arg(path, copy);
  } else {
    logLine(QStringLiteral("%1:%2 %3 ends cut short; no copy could be kept: %4")
                .arg(caller, what, path, describeFileWriteError(written)));
    body = QStringLiteral("%1 ends cut short, perhaps by a full disk. No copy of it could be kept.").arg(path);
  }
  const QString title = QStringLiteral("%1 Cut Short").arg(what);
  QString reason;
  // Unlike reportWrite, nothing is remembered here, so repeated calls for one file notify again. A
  // refused notification is only logged and does not change the returned path.
  if (!postUserNotification(title, body, &reason))
    logLine(QStringLiteral("%1:%2 Notification Error:%3").arg(caller, title, reason));
  return written.ok ? copy : QString();
}

void setUserNotifier(UserNotifier notifier) {
  std::lock_guard<std::mutex> lock(gNotifierMutex);
  gNotifier = std::move(notifier);
}

void openFileWithApp(const QString& path, const QString& applicationName) {
  Q_UNUSED(applicationName);  // the desktop picks the viewer for the file's type
  if (path.isEmpty()) {
    logLine(QString("openFileWithApp:error %1").arg("no path"));
    return;
  }
  // An argument list, no shell: the path can hold any character.
  if (!QProcess::startDetached(QStringLiteral("xdg-open"), {path}))
    logLine(QString("openFileWithApp:error %1").arg("cannot start xdg-open for " + path));
}

QString temporaryFilePath(const QString& fileName) {
  if (fileName.isEmpty()) {
    logLine("temporaryFilePath:error no fileName");
    return QString("");
  }
  const QString folder = paths::privateTempFolder();
  // Passed on as empty, since joining would otherwise give "/name" in the root folder.
  if (folder.isEmpty()) return QString("");
  return folder + "/" + fileName;
}

QDateTime localFileModDate(const QString& path) {
  if (path.isEmpty()) return {};
  struct stat st {};
  if (::stat(path.toLocal8Bit().constData(), &st) != 0) {
    const int err = errno;
    // ENOTDIR means that a parent in the path is a plain file, so it counts as nothing there, like
    // ENOENT.
    if (err != ENOENT && err != ENOTDIR)
      logLine(QString("localFileModDate:Error reading file attributes for: %1 - %2")
                  .arg(path, QString::fromLocal8Bit(std::strerror(err))));
    return {};
  }
  // Nanoseconds are cut, not rounded: 5 s and 1999999 ns give 5001 ms.
  const qint64 ms = static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

void createFolderIfNeeded(const QString& path) {
  if (path.isEmpty()) {
    logLine("createFolderIfNeeded:no path");
    return;
  }
  // An existing folder ends the call with no log line and no notification, so it can be called
  // before each use.
  if (QFileInfo(path).isDir()) return;
  const QString title = QStringLiteral("Create Folder");
  QString reason;
  QString body;
  if (makeFolders(path, &reason)) {
    logLine(QString("createFolderIfNeeded:created: %1").arg(path));
    body = QString("Folder created at %1").arg(path);
  } else {
    logLine(QString("createFolderIfNeeded: error creating: %1 - %2").arg(path, reason));
    body = QString("Error: [%1] creating Folder at %2").arg(reason, path);
  }
  QString notifyError;
  if (!postUserNotification(title, body, &notifyError)) logNotificationError(title, notifyError);
}

}  // namespace zm
