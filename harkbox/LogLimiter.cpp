/*
 * Counts datagrams in time windows that start with a datagram rather than on a fixed grid. No
 * timer runs: the summary of a window that has ended comes out with the next admit, or through
 * flush.
 */
#include "harkbox/LogLimiter.h"

namespace zm {

LogLimiter::Verdict LogLimiter::admit(double now) {
  Verdict verdict;
  // A clock value before the window's start also opens a new window, so counting cannot get stuck.
  if (!started_ || now - windowStart_ >= windowSeconds_ || now < windowStart_) {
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
  // The time told runs from the window's start to the last unlogged datagram.
  if (unlogged_ == 0) return {};
  return QStringLiteral("socketCallback:%1 more datagrams not logged in %2 s (at most %3 logged per %4 s)")
      .arg(unlogged_)
      .arg(QString::number(lastUnlogged_ - windowStart_, 'f', 1))
      .arg(perWindow_)
      .arg(windowSeconds_);
}

}  // namespace zm
