#include "shell/SystemServices.h"

#include "platform/log.h"

#include <QFileInfo>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace zm {

bool userInGroups(const QString& userName, const QStringList& groups) {
  const QByteArray user = userName.toLocal8Bit();
  const passwd* pw = ::getpwnam(user.constData());
  if (!pw) return false;
  int count = 64;
  std::vector<gid_t> ids(static_cast<size_t>(count));
  if (::getgrouplist(user.constData(), pw->pw_gid, ids.data(), &count) < 0) {
    ids.resize(static_cast<size_t>(count));
    if (::getgrouplist(user.constData(), pw->pw_gid, ids.data(), &count) < 0) return false;
  }
  ids.resize(static_cast<size_t>(count));
  for (const QString& name : groups) {
    const group* g = ::getgrnam(name.toLocal8Bit().constData());
    if (!g) continue;  // a missing group gives no
    for (gid_t id : ids)
      if (id == g->gr_gid) return true;
  }
  return false;
}

bool hasAdminPrivileges() {
  if (::geteuid() == 0) return true;
  const passwd* pw = ::getpwuid(::geteuid());
  if (!pw) return false;
  return userInGroups(QString::fromLocal8Bit(pw->pw_name), {"admin", "sudo", "wheel"});
}

void displayOutput(const QString& text) {
  for (const QString& line : text.split('\n')) logLine(line);
}

bool fileAndFolderAlert(const QString& path, const AlertRunner& runAlert) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  if (!info.exists()) {
    logLine(QStringLiteral("fileAndFolderAlert:%1 does not exist.").arg(path));
    return false;
  }
  if (info.isReadable()) {
    logLine(QStringLiteral("fileAndFolderAlert:Files and Folders access:YES for %1").arg(path));
    return true;
  }
  logLine("fileAndFolderAlert:No Files and Folders access. Please enable Files and Folders Access in the System "
          "Preferences / Security & Privacy / Privacy panel.");
  // The same alert title; the advice is this system's: the file's permissions.
  if (runAlert)
    runAlert(QStringLiteral("No Files and Folders access"),
             QStringLiteral("Zelmora cannot read %1. Please give your user read access to it.").arg(path),
             {QStringLiteral("OK")});
  return false;
}

}  // namespace zm
