/*
 * Fills the site record with the current UTC offset and the kernel version reported by uname.
 */
#include "shell/SiteRec.h"

#include <QDateTime>
#include <QTimeZone>

#include <sys/utsname.h>

#include <cstdio>

namespace zm {

int32_t localTimeDifferenceSeconds() {
  const QDateTime now = QDateTime::currentDateTime();
  return static_cast<int32_t>(now.offsetFromUtc());
}

void initialiseSiteRecState(SiteRec& site) {
  site.timeDiff = localTimeDifferenceSeconds();
  struct utsname name {};
  long long major = 0, minor = 0, patch = 0;
  // A release such as 6.8.0-45-generic gives 6, 8 and 0; numbers that cannot be read stay zero.
  if (uname(&name) == 0) std::sscanf(name.release, "%lld.%lld.%lld", &major, &minor, &patch);
  site.majorVersion = major;
  site.minorVersion = minor;
  site.patchVersion = patch;
}

}  // namespace zm
