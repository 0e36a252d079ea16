#pragma once
// Helpers for the companion's tests: a stand-in main program on the session bus (this test binary
// run again as a child that owns "com.brambleworks.Zelmora" with a given version), event waits, and
// moon instants found with the position component.

#include "selenar/MoonTracker.h"
#include "tests/support/EventWaits.h"
#include "tests/support/SelfProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <unistd.h>

#include <functional>
#include <string>

namespace zm::test {

// A child that owns the main program's bus name and answers its Version; gone with the object.
class ZelmoraStandIn {
 public:
  explicit ZelmoraStandIn(const QString& version) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZM_STANDIN_VERSION", version);
    process_.setProcessEnvironment(env);
    process_.start(QString::fromStdString(selfPath()),
                   {"--gtest_filter=ZelmoraStandIn.DISABLED_ServesTheBusName", "--gtest_also_run_disabled_tests"});
    if (!process_.waitForStarted(5000)) return;
    QElapsedTimer timer;
    timer.start();
    while (!out_.contains("standin ready") && timer.elapsed() < 10000 && process_.state() == QProcess::Running) {
      process_.waitForReadyRead(50);
      out_ += process_.readAllStandardOutput();
    }
    ready_ = out_.contains("standin ready");
  }
  ~ZelmoraStandIn() {
    if (process_.state() != QProcess::NotRunning) {
      process_.terminate();
      if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(2000);
      }
    }
  }
  bool ready() const { return ready_; }
  std::string output() const { return out_.toStdString(); }

 private:
  QProcess process_;
  QByteArray out_;
  bool ready_ = false;
};

// The first whole minute from the start (stepping by the step) at which the moon's elevation
// satisfies the test; 0 when none within the span.
inline double findMoonInstant(const MoonSiteRec& site, double start, const std::function<bool(double)>& wanted,
                              double step = 600, double span = 40 * 86400.0) {
  for (double t = start; t < start + span; t += step) {
    const MoonCalculation c = calculateMoon(site, t);
    if (c.code == 0 && wanted(c.record.elevation)) return t;
  }
  return 0;
}

}  // namespace zm::test
