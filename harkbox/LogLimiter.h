#pragma once
// Keeps the log bounded under a datagram flood: at most a few datagrams are logged in each window of
// time; the others are only counted, and one line tells how many went unlogged.

#include <QString>

namespace zm {

class LogLimiter {
 public:
  explicit LogLimiter(int perWindow = 10, double windowSeconds = 1.0)
      : perWindow_(perWindow), windowSeconds_(windowSeconds) {}

  struct Verdict {
    bool log = true;  // whether this datagram's lines are written
    QString summary;  // a line to write first (a closed window left datagrams unlogged), or empty
  };
  // For a datagram received at `now` (seconds on a steady clock).
  Verdict admit(double now);
  // The summary of the window in progress, and a fresh start (when the listener stops).
  QString flush();

 private:
  QString summaryLine() const;

  int perWindow_;
  double windowSeconds_;
  double windowStart_ = 0;
  bool started_ = false;
  int logged_ = 0;
  long long unlogged_ = 0;
  double lastUnlogged_ = 0;
};

}  // namespace zm
