/*
 * Counts events in windows of time and lets only the first few of each window be logged. The
 * number of the rest is reported by the first event after the window closes, or by a flush. The
 * locked wrapper supplies the clock and writes those summaries itself.
 */
#include "platform/LogLimiter.h"

#include "platform/log.h"

#include <chrono>

namespace zm {

LogLimiter::Verdict LogLimiter::admit(double now) {
  Verdict verdict;
  if (!started_ || now - windowStart_ >= windowSeconds_ || now < windowStart_) {
    // Built before the counters are cleared. With 10 per window and 13 events, 3 go unlogged, and
    // the next window's first event carries that count.
    verdict.summary = summaryLine();
    started_ = true;
    windowStart_ = now;
    logged_ = 0;
    unlogged_ = 0;
  }
  if (logged_ < perWindow_) {
    ++logged_;
    return verdict;
  }
  ++unlogged_;
  lastUnlogged_ = now;
  verdict.log = false;
  return verdict;
}

QString LogLimiter::flush() {
  const QString line = summaryLine();
  started_ = false;
  logged_ = 0;
  unlogged_ = 0;
  return line;
}

QString LogLimiter::summaryLine() const {
  if (unlogged_ == 0) return {};
  return QStringLiteral("%1%2 more %3 not logged in %4 s (at most %5 logged per %6 s)")
      .arg(prefix_)
      .arg(unlogged_)
      .arg(what_)
      .arg(QString::number(lastUnlogged_ - windowStart_, 'f', 1))
      .arg(perWindow_)
      .arg(windowSeconds_);
}

double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool RateLimitedLog::admit() {
  LogLimiter::Verdict verdict;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    verdict = limiter_.admit(steadySeconds());
  }
  // Written after the lock is released, so slow logging does not hold up other threads in admit().
  if (!verdict.summary.isEmpty()) logLine(verdict.summary);
  return verdict.log;
}

void RateLimitedLog::flush() {
  QString line;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    line = limiter_.flush();
  }
  if (!line.isEmpty()) logLine(line);
}

}  // namespace zm
