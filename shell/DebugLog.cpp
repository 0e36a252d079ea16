/*
 * Sends the process's standard error to a file named after the start time, measures that file on
 * request, and deletes old files of one extension from a folder. The redirection ends by purging
 * the same folder. The size check only returns what should be done; it changes no switches and
 * shows nothing itself. The functions share no variables, only the limits from the header and the
 * log path that the redirection returns.
 */
#include "shell/DebugLog.h"

#include "foundation/DateAdditions.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zm {

DebugLogRedirect redirectConsoleLogToDocumentFolder(const QString& debugFolder, const QDateTime& startTime) {
  DebugLogRedirect result;
  // The open that follows appends to an existing file of this name and, through O_NOFOLLOW, fails
  // if the name is a symbolic link.
  result.path = QStringLiteral("%1/%2.txt").arg(debugFolder, debugTimeStamp(startTime));
  // Open the file first: standard error is replaced only once a file is there to take it.
  const int fd = ::open(result.path.toLocal8Bit().constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                        0644);
  if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) {
    // errno is saved first because close may overwrite it before the message is built.
    const int err = errno;
    if (fd >= 0) ::close(fd);
    result.error = QStringLiteral("Error:%1(%2):\n%3,\nAnt-Virus software may be blocking your file access.")
                       .arg(QString::fromLocal8Bit(std::strerror(err)))
                       .arg(err)
                       .arg(result.path);
    logLine(QStringLiteral("redirectConsoleLogToDocumentFolder:Could not redirect debug log. %1").arg(result.error));
  } else {
    ::close(fd);
    // Standard error now holds its own descriptor for the file, so the first one could be closed.
    // The duplicate does not inherit O_CLOEXEC, so child processes keep writing to the log.
    result.redirected = true;
    logLine(QStringLiteral("stderr redirected to %1").arg(result.path));
  }
  // The purge runs after a failed redirection too.
  if (!debugFolder.isEmpty()) purgeFilesAtPath(debugFolder, kDebugLogMaxAgeSeconds, "txt");
  return result;
}

// The two limits are tested separately: at 120,000,000 bytes with radioDebug on, both
// notifications are returned and the flag is set. At 20,000,000 bytes with both switches off there
// is only a log line. A missing file counts as 0 bytes.
DebugLogSizeCheck checkDebugLogSize(const QString& logPath, bool radioDebug, bool rotorDebug) {
  DebugLogSizeCheck check;
  const QFileInfo info(logPath);
  check.size = info.exists() ? info.size() : 0;
  if (check.size > kDebugLogSwitchOffBytes) {
    logf("checkDebugLogSize:debug log file %d kb", static_cast<int>(check.size / 1000));
    if (radioDebug || rotorDebug) {
      check.turnDebugSwitchesOff = true;
      // MB here means 1,000,000 bytes, so the limit of 10485760 bytes shows as 10.49 MB.
      check.notifications << QString::asprintf(
          "The Debug Log has grown larger than %0.2f MB, turning debug log checkboxes off",
          static_cast<double>(check.size) / 1000000.0);
    }
  }
  if (check.size > kDebugLogWarningBytes) {
    logf("checkDebugLogSize:debug log file %d kb", static_cast<int>(check.size / 1000));
    check.notifications << QString::asprintf("The Debug Log has grown larger than %0.2f MB",
                                             static_cast<double>(check.size) / 1000000.0);
  }
  return check;
}

int64_t purgeFilesAtPath(const QString& folder, double olderThanSeconds, const QString& extension) {
  if (olderThanSeconds < 3600 || folder.size() < 20 || extension.isEmpty()) return 0;
  QDir dir(folder);
  const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  // All entries count towards the ten, including subfolders and files of other extensions.
  if (entries.size() < 10) return 0;

  const QDateTime cutoff = QDateTime::currentDateTimeUtc().addMSecs(static_cast<qint64>(-olderThanSeconds * 1000));
  int64_t total = 0;
  for (const QFileInfo& entry : entries) {
    // Subfolders are not entered, and a link is skipped so that it is neither followed nor
    // removed.
    if (!entry.exists() || entry.isDir() || entry.isSymLink()) continue;
    // The suffix is the part after the last dot, so extension is given without one; "TXT" matches
    // "txt".
    if (entry.suffix().compare(extension, Qt::CaseInsensitive) != 0) continue;
    const QDateTime modified = entry.lastModified();
    if (!modified.isValid()) {
      logLine(QStringLiteral("purgeFilesAtPath:Error reading file attributes for: %1 - %2")
                  .arg(entry.filePath(), QStringLiteral("no modification date")));
      continue;
    }
    if (modified >= cutoff) continue;
    // The size has to be read while the file still exists.
    const int64_t size = entry.size();
    QFile file(entry.filePath());
    if (!file.remove()) {
      logLine(QStringLiteral("purgeFilesAtPath:Error: %1").arg(file.errorString()));
      // One failed removal ends the purge; the bytes freed before it are still reported.
      break;
    }
    total += size;
  }
  if (total > 0) {
    const QString name = dir.dirName();
    const double t = static_cast<double>(total);
    if (total <= 1024) {
      logLine(QString::asprintf("purgeFilesAtPath:%8.0f By saved in ", t) + name + " ." + extension);
    } else if (total <= 1048576) {
      logLine(QString::asprintf("purgeFilesAtPath:%8.1f KB saved in ", t / 1024) + name + " ." + extension);
    } else {
      logLine(QString::asprintf("purgeFilesAtPath:%8.1f MB saved in ", t / 1024 / 1024) + name + " ." + extension);
    }
  }
  return total;
}

}  // namespace zm
