/*
 * Answers whether a user belongs to one of several named groups, by the system's account database;
 * the administrator test passes at once for effective user id 0 and otherwise asks that group
 * question.
 */
#include "platform/account.h"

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
  // With too small a buffer the call fails and sets count to the number needed: 100 groups fail at
  // 64, then fit after the resize.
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

}  // namespace zm
