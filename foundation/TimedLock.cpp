#include "foundation/TimedLock.h"

#include "platform/log.h"

#include <execinfo.h>

#include <cstdlib>
#include <thread>

namespace zm {
namespace {

constexpr auto kLockWait = std::chrono::milliseconds(500);

QString padded(const QString& caller, const QString& lockLabel) {
  // Blanks up to 24 and 12 characters; longer labels are written whole.
  return caller.leftJustified(24, ' ') + ":" + lockLabel.leftJustified(12, ' ');
}

QString callStack() {
  void* frames[64];
  const int n = ::backtrace(frames, 64);
  char** symbols = ::backtrace_symbols(frames, n);
  QString text;
  for (int i = 1; i < n; ++i) {  // skip this function
    if (!text.isEmpty()) text += '\n';
    text += symbols ? QString::fromLocal8Bit(symbols[i]) : QStringLiteral("?");
  }
  std::free(symbols);
  return text;
}

}  // namespace

// Under ThreadSanitizer the wait is made of plain try_lock calls: it does not see the timed acquire
// of std::timed_mutex (pthread_mutex_clocklock) and would report every unlock as a misuse.
bool acquireWithin(Lock& lock, std::chrono::milliseconds wait) {
#if defined(__SANITIZE_THREAD__)
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (lock.try_lock()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
#else
  return lock.try_lock_for(wait);
#endif
}

std::optional<LockTime> timedLock(Lock* lock, const QString& callerLabel, const QString& lockLabel) {
  if (!lock) {
    logLine(QStringLiteral("timedLock:%1 lock is nil").arg(padded(callerLabel, lockLabel)));
    return std::nullopt;
  }
  if (acquireWithin(*lock, kLockWait)) return std::chrono::system_clock::now();
  logLine(QStringLiteral("timedLock:%1 lock failed").arg(padded(callerLabel, lockLabel)));
  return std::nullopt;
}

std::shared_ptr<RepeatingTimer> bw_create_dispatch_timer(uint64_t interval, uint64_t leeway, Executor& queue,
                                                         Task handler) {
  return scheduler().makeTimer(queue, interval, leeway, std::move(handler));
}

void threadCheckWarning() {
  if (mainQueue().isMainThread()) return;
  logLine(QStringLiteral("threadCheckWarning: called on background thread:\n%1").arg(callStack()));
}

void threadMainWarning() {
  if (!mainQueue().isMainThread()) return;
  logLine(QStringLiteral("threadCheckWarning: called on main thread:\n%1").arg(callStack()));
}

}  // namespace zm
