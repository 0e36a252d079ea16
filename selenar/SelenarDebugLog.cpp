/*
 * Points standard error at a time-stamped text file, so that what the process writes there
 * afterwards is kept.
 */
#include "selenar/SelenarDebugLog.h"

#include "foundation/DateAdditions.h"
#include "platform/log.h"
#include "platform/paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zm {

QString selenarDebugFolder() { return paths::selenarLogsFolder() + QStringLiteral("/debug_log_files"); }

QString openSelenarDebugLog(const QString& debugFolder, const QDateTime& when) {
  const QString path = QStringLiteral("%1/%2 Selenar.txt").arg(debugFolder, debugTimeStamp(when));
  // O_APPEND adds to a file that already has this name, and O_NOFOLLOW makes open fail when the
  // name is a symbolic link.
  const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) {
    // Saved first because close may change errno.
    const int err = errno;
    if (fd >= 0) ::close(fd);
    logLine(QStringLiteral("redirectConsoleLogToDocumentFolder:debug log not opened:%1:%2")
                .arg(path, QString::fromLocal8Bit(std::strerror(err))));
    return {};
  }
  ::close(fd);
  return path;
}

}  // namespace zm
