#include "contacts/lookup/CacheFile.h"

#include "platform/LogEscape.h"
#include "platform/log.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zm {

std::optional<QByteArray> readCacheFile(const QString& path, qint64 maxBytes, const char* caller) {
  const QString who = QString::fromLatin1(caller);
  // Non-blocking, so that opening a pipe never waits for a writer; the type is checked on the open
  // descriptor, so nothing can be swapped in between.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    logLine(QStringLiteral("%1:not a regular file:[%2]").arg(who, escapedForLog(path)));
    ::close(fd);
    return std::nullopt;
  }
  QByteArray data;
  bool tooLarge = st.st_size > maxBytes;
  if (!tooLarge) {
    data.resize(static_cast<qsizetype>(st.st_size) + 1);  // one more byte tells a file that grew
    qsizetype done = 0;
    for (;;) {
      if (done == data.size()) {
        if (done > maxBytes) {
          tooLarge = true;
          break;
        }
        data.resize(std::min<qsizetype>(data.size() * 2, maxBytes + 1));
      }
      const ssize_t n = ::read(fd, data.data() + done, static_cast<size_t>(data.size() - done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        logLine(QStringLiteral("%1:read error:[%2] %3")
                    .arg(who, escapedForLog(path), QString::fromLocal8Bit(std::strerror(errno))));
        ::close(fd);
        return std::nullopt;
      }
      if (n == 0) break;
      done += n;
    }
    data.truncate(done);
  }
  ::close(fd);
  if (tooLarge) {
    logLine(QStringLiteral("%1:file larger than %2 bytes:[%3]").arg(who).arg(maxBytes).arg(escapedForLog(path)));
    return std::nullopt;
  }
  return data;
}

}  // namespace zm
