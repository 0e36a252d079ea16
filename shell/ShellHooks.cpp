/*
 * Logs each unfilled slot's name once per ShellHooks object; the mutex guards just the set.
 */
#include "shell/ShellHooks.h"

#include "platform/log.h"

namespace zm {

void ShellHooks::missing(const char* name) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!logged_.insert(name).second) return;
  }
  logLine(QStringLiteral("%1: not available in this build, skipped").arg(QString::fromLatin1(name)));
}

}  // namespace zm
