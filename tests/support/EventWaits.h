#pragma once
// Waits that keep the Qt event loop running, for tests of things delivered through it.

#include "platform/dispatch/MainQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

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

// Runs the Qt loop (bus delivery) and the program's main queue until the condition holds or the
// time passes.
inline bool waitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds within = std::chrono::milliseconds(3000)) {
  const auto end = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents();
    mainQueue().pump();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

}  // namespace zm::test
