#include "platform/FileWrite.h"

#include "platform/LogEscape.h"
#include "platform/log.h"

#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace zm {
namespace {

FileWriteResult failed(const char* step, int error) {
  FileWriteResult r;
  r.error = error != 0 ? error : EIO;
  r.step = QString::fromLatin1(step);
  return r;
}

// Writes every byte or reports why not; the caller's signal disposition for SIGXFSZ decides whether a
// file-size limit ends the process (the programs ignore it, so the write fails with EFBIG).
int writeEvery(int fd, const char* p, size_t left) {
  while (left > 0) {
    const ssize_t w = ::write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (w == 0) return EIO;
    p += w;
    left -= static_cast<size_t>(w);
  }
  return 0;
}

QString folderOf(const QByteArray& path) {
  const int slash = path.lastIndexOf('/');
  if (slash < 0) return QStringLiteral(".");
  if (slash == 0) return QStringLiteral("/");
  return QString::fromLocal8Bit(path.left(slash));
}

void syncFolder(const QString& folder) {
  const int dfd = ::open(folder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  ::fsync(dfd);
  ::close(dfd);
}

// The temporary beside a file: "." + the file's name + "." + a random tag in base 36 + ".tmp".
QByteArray temporaryName(const QByteArray& base, quint32 tag) {
  return "." + base + "." + QByteArray::number(tag, 36) + ".tmp";
}

// The file's name when name is one of temporaryName's; empty otherwise.
QByteArray temporaryNameBase(const QByteArray& name) {
  constexpr qsizetype kLongestTag = 7;  // 2^32 - 1 in base 36
  if (!name.startsWith('.') || !name.endsWith(".tmp")) return {};
  const QByteArray middle = name.mid(1, name.size() - 5);
  const qsizetype dot = middle.lastIndexOf('.');
  if (dot <= 0) return {};
  const QByteArray tag = middle.mid(dot + 1);
  if (tag.isEmpty() || tag.size() > kLongestTag) return {};
  for (const char c : tag)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return {};
  return middle.left(dot);
}

// The file a link names (links of links too), so that a rewrite keeps the operator's link.
QByteArray finalTarget(const QString& path) {
  const QFileInfo info(path);
  if (!info.isSymLink()) return path.toLocal8Bit();
  const QString target = info.canonicalFilePath();
  if (!target.isEmpty()) return target.toLocal8Bit();
  // A dangling link: write where it points.
  return info.symLinkTarget().toLocal8Bit();
}

}  // namespace

FileWriteResult replaceFileContents(const QString& path, const QByteArray& data) {
  if (path.isEmpty()) return failed("open", ENOENT);
  const QByteArray target = finalTarget(path);
  const QString folder = folderOf(target);
  const int slash = target.lastIndexOf('/');
  const QByteArray base = slash < 0 ? target : target.mid(slash + 1);

  struct stat old {};
  const bool hadFile = ::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);

  // A fresh name beside the target, so the rename stays on one file system.
  static thread_local std::mt19937 rng{std::random_device{}()};
  QByteArray temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = (slash < 0 ? QByteArray() : target.left(slash + 1)) + temporaryName(base, static_cast<quint32>(rng()));
    fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) return failed("open", errno);
  }
  if (fd < 0) return failed("open", EEXIST);

  const auto abandon = [&](const char* step, int error) {
    ::close(fd);
    ::unlink(temp.constData());
    return failed(step, error);
  };
  if (hadFile) ::fchmod(fd, old.st_mode & 07777);
  if (const int err = writeEvery(fd, data.constData(), static_cast<size_t>(data.size()))) return abandon("write", err);
  // Every byte must be on disk before the old file goes: a full disk can refuse blocks only now.
  if (::fsync(fd) != 0) return abandon("sync", errno);
  struct stat written {};
  if (::fstat(fd, &written) != 0 || written.st_size != data.size()) return abandon("write", EIO);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.constData());
    return failed("close", err);
  }
  if (::rename(temp.constData(), target.constData()) != 0) {
    const int err = errno;
    ::unlink(temp.constData());
    return failed("rename", err);
  }
  syncFolder(folder);
  FileWriteResult ok;
  ok.ok = true;
  return ok;
}

FileWriteResult appendWhole(const QString& path, const QByteArray& data) {
  if (path.isEmpty()) return failed("open", ENOENT);
  const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return failed("open", errno);
  struct stat before {};
  if (::fstat(fd, &before) != 0) {
    const int err = errno;
    ::close(fd);
    return failed("open", err);
  }
  int err = writeEvery(fd, data.constData(), static_cast<size_t>(data.size()));
  const char* step = "write";
  if (err == 0 && ::fsync(fd) != 0) {
    err = errno;
    step = "sync";
  }
  if (err != 0) {
    // Take the piece back: the file keeps only whole records.
    if (::ftruncate(fd, before.st_size) == 0) ::fsync(fd);
    ::close(fd);
    return failed(step, err);
  }
  if (::close(fd) != 0) return failed("close", errno);
  FileWriteResult ok;
  ok.ok = true;
  return ok;
}

int removeStaleWriteTemporaries(const QString& folder, std::time_t before, const QString& fileName) {
  const QByteArray folderBytes = folder.toLocal8Bit();
  const int dirFd = ::open(folderBytes.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (dirFd < 0) return 0;  // no folder, no leftovers
  const int scanFd = ::dup(dirFd);
  DIR* dir = scanFd >= 0 ? ::fdopendir(scanFd) : nullptr;
  if (!dir) {
    if (scanFd >= 0) ::close(scanFd);
    ::close(dirFd);
    return 0;
  }
  const QByteArray only = fileName.toLocal8Bit();
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    const QByteArray name(e->d_name);
    const QByteArray base = temporaryNameBase(name);
    if (!base.isEmpty() && (only.isEmpty() || base == only)) names.emplace_back(e->d_name);
  }
  ::closedir(dir);
  int removed = 0;
  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::getuid() || st.st_mtime >= before) continue;
    const QString path = escapedForLog(folder + QLatin1Char('/') + QString::fromLocal8Bit(name.c_str()));
    // The name itself goes: were it made a link since, the link goes and not what it names.
    if (::unlinkat(dirFd, name.c_str(), 0) != 0) {
      logLine(QStringLiteral("removeStaleWriteTemporaries:could not remove %1: %2")
                  .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
      continue;
    }
    ++removed;
    logLine(QStringLiteral("removeStaleWriteTemporaries:removed %1, left by a write that never ended").arg(path));
  }
  ::close(dirFd);
  return removed;
}

QString describeFileWriteError(const FileWriteResult& result) {
  return QStringLiteral("%1 failed: %2 (%3)")
      .arg(result.step, QString::fromLocal8Bit(std::strerror(result.error)))
      .arg(result.error);
}

}  // namespace zm
