#pragma once
// Keeps the log bounded when a peer repeats itself (a datagram flood, a radio that floods its port, a
// rotor that keeps sending what cannot be parsed): at most a few lines are logged in each window of
// time; the others are only counted, and one line tells how many went unlogged.

#include <QString>

#include <mutex>

namespace zm {

class LogLimiter {
 public:
  // The summary reads "<prefix><count> more <what> not logged in <s> s (at most <n> logged per <w> s)".
  LogLimiter(QString prefix, QString what, int perWindow = 10, double windowSeconds = 1.0)
      : prefix_(std::move(prefix)), what_(std::move(what)), perWindow_(perWindow), windowSeconds_(windowSeconds) {}

  struct Verdict {
    bool log = true;  // whether this event's lines are written
    QString summary;  // a line to write first (a closed window left events unlogged), or empty
  };
  // For an event at `now` (seconds on a steady clock).
  Verdict admit(double now);
  // The summary of the window in progress, and a fresh start (when the source stops).
  QString flush();

 private:
  QString summaryLine() const;

  QString prefix_;
  QString what_;
  int perWindow_;
  double windowSeconds_;
  double windowStart_ = 0;
  bool started_ = false;
  int logged_ = 0;
  long long unlogged_ = 0;
  double lastUnlogged_ = 0;
};

// A limiter for lines written from any thread on the steady clock: admit() writes a due summary
// itself and tells whether the caller is to write its line.
class RateLimitedLog {
 public:
  RateLimitedLog(QString prefix, QString what, int perWindow = 20, double windowSeconds = 10.0)
      : limiter_(std::move(prefix), std::move(what), perWindow, windowSeconds) {}
  bool admit();
  // Writes the summary of the window in progress, if any (the source stopped).
  void flush();

 private:
  std::mutex mutex_;
  LogLimiter limiter_;
};

// Seconds on the steady clock.
double steadySeconds();

}  // namespace zm
