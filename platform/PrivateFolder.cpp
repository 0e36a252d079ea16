/*
 * Locates the runtime folder, and creates or checks folders that only their owner may write to.
 * Creation ends in the same check, so a folder that already existed is tested like a new one and
 * its mode is not altered.
 */
#include "platform/PrivateFolder.h"

#include "platform/log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace zm::paths {

QString runtimeFolder() {
  const char* rt = std::getenv("XDG_RUNTIME_DIR");
  if (!rt || rt[0] != '/') return {};
  return QString::fromLocal8Bit(rt) + QStringLiteral("/zelmora");
}

bool ensurePrivateFolder(const QString& path) {
  const QByteArray p = path.toLocal8Bit();
  if (p.isEmpty()) return false;
  if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST) {
    logf("ensurePrivateFolder:failed to create folder:%s error:%s", p.constData(), std::strerror(errno));
    return false;
  }
  return isPrivateFolder(path);
}

bool isPrivateFolder(const QString& path) {
  const QByteArray p = path.toLocal8Bit();
  struct stat st {};
  // lstat does not follow a link in the last path component, so a link is seen as such and refused
  // below.
  if (p.isEmpty() || ::lstat(p.constData(), &st) != 0) return false;
  const char* fault = nullptr;
  if (S_ISLNK(st.st_mode)) {
    fault = "a link, not a folder";
  } else if (!S_ISDIR(st.st_mode)) {
    fault = "not a folder";
  } else if (st.st_uid != ::geteuid()) {
    fault = "owned by another user";
  } else if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    // Mode 0775 ends here; 0755 passes.
    fault = "writable by other users";
  }
  if (fault) {
    logf("ensurePrivateFolder:%s refused: %s", p.constData(), fault);
    return false;
  }
  return true;
}

}  // namespace zm::paths
