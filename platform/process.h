#pragma once
// Runs a program with an argument list (no shell), reading its output while it runs. On time-out the
// whole process group is ended and reaped. Descriptors are not inherited.

#include <QByteArray>

#include <atomic>
#include <string>
#include <vector>

namespace zm {

struct ProcessResult {
  bool started = false;   // false: the program could not be started (logged)
  bool timedOut = false;  // true: ended by us after the time-out
  bool cancelled = false; // true: ended by us when the cancel flag turned true
  int exitCode = -1;      // exit status when it exited normally
  int signal = 0;         // signal number when a signal ended it
  QByteArray out;         // standard output, whole
  QByteArray err;         // standard error, whole
  bool succeeded() const { return started && !timedOut && !cancelled && signal == 0 && exitCode == 0; }
};

// argv[0] is looked up on PATH. timeoutSeconds <= 0 waits without limit. With mergeErrorIntoOutput the
// child's standard error goes to the same pipe as its standard output (into `out`, in order). When
// `cancelled` turns true the child is ended as on a time-out, within a fifth of a second.
ProcessResult runProcess(const std::vector<std::string>& argv, double timeoutSeconds,
                         const QByteArray& input = {}, bool mergeErrorIntoOutput = false,
                         const std::atomic<bool>* cancelled = nullptr);

}  // namespace zm
