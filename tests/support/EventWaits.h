#pragma once
// Waits that keep the Qt event loop running, for tests of things delivered through it.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <unistd.h>

#include <functional>

namespace zm::test {

// Runs the Qt event loop until the condition holds or the time passes.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ::usleep(2000);
  }
  return true;
}

// Lets the event loop deliver anything still under way (to show that nothing came).
inline void settle(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ::usleep(2000);
  }
}

}  // namespace zm::test
