#include "platform/bus.h"
#include "platform/dispatch.h"
#include "platform/process.h"
#include "tests/support/Environment.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SelfProcess.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace zm;

namespace {

// Spins the Qt event loop (which delivers bus signals) until pred holds or the time runs out.
bool spinUntil(const std::function<bool()>& pred, double seconds = 3.0) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pred();
}

}  // namespace

TEST(Bus, PostReachesObserversOfThatNameWithExactValues) {
  ZM_REQUIRE_SESSION_BUS();
  int hits = 0;
  int otherHits = 0;
  QVariantMap got;
  QString gotObject;
  const int token = bus::addObserver("com.brambleworks.selenar_rotate",
                                     [&](const QString&, const QString& object, const QVariantMap& info) {
                                       ++hits;
                                       got = info;
                                       gotObject = object;
                                     });
  const int other = bus::addObserver("com.brambleworks.something_else",
                                     [&](const QString&, const QString&, const QVariantMap&) { ++otherHits; });
  ASSERT_GT(token, 0);
  ASSERT_TRUE(bus::post("com.brambleworks.selenar_rotate", "string object",
                        {{"azimuth", 123.4}, {"elevation", 12.5}, {"range", 384400.0}}));
  ASSERT_TRUE(spinUntil([&] { return hits > 0; }));
  spinUntil([] { return false; }, 0.2);  // give a wrong delivery time to show up
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(otherHits, 0);
  EXPECT_EQ(gotObject, "string object");
  EXPECT_EQ(got.value("azimuth").toDouble(), 123.4);
  EXPECT_EQ(got.value("elevation").toDouble(), 12.5);
  EXPECT_EQ(got.value("range").toDouble(), 384400.0);
  EXPECT_EQ(got.value("azimuth").typeId(), QMetaType::Double);
  bus::removeObserver(token);
  bus::removeObserver(other);
}

TEST(Bus, SignalEmittedByAnotherProgramIsReceived) {
  ZM_REQUIRE_SESSION_BUS();
  QVariantMap got;
  int hits = 0;
  const int token = bus::addObserver("com.brambleworks.selenar_rotate",
                                     [&](const QString&, const QString&, const QVariantMap& info) {
                                       ++hits;
                                       got = info;
                                     });
  const ProcessResult r = runProcess(
      {"gdbus", "emit", "--session", "--object-path", "/com/brambleworks/DistributedNotifications", "--signal",
       "com.brambleworks.DistributedNotifications.Post", "com.brambleworks.selenar_rotate", "string object",
       "{'azimuth': <123.4>, 'elevation': <12.5>, 'range': <384400.0>}"},
      10);
  ASSERT_TRUE(r.succeeded()) << r.err.constData();
  ASSERT_TRUE(spinUntil([&] { return hits > 0; }));
  EXPECT_EQ(got.value("azimuth").toDouble(), 123.4);
  EXPECT_EQ(got.value("range").toDouble(), 384400.0);
  bus::removeObserver(token);
}

TEST(Bus, PresenceAnswersWithVersionAndNotForAbsentPrograms) {
  ZM_REQUIRE_SESSION_BUS();
  ASSERT_EQ(bus::claimProgramName("BusTestProgram", "2.50"), bus::Claim::Owned);
  EXPECT_EQ(bus::claimProgramName("BusTestProgram", "2.50"), bus::Claim::Owned);  // already ours
  // The owner answers the child's Version request from its event loop, so spin it meanwhile.
  ProcessResult r;
  std::atomic<bool> done{false};
  std::thread child([&] {
    r = test::runSelf("BusChild.ClaimOfATakenNameIsRefused", {{"ZM_BUS_CHILD", "1"}});
    done = true;
  });
  spinUntil([&] { return done.load(); }, 30);
  child.join();
  EXPECT_TRUE(r.succeeded()) << r.out.constData();
  EXPECT_TRUE(r.out.contains("[       OK ]")) << r.out.constData();
  bus::releaseProgramName("BusTestProgram");
  EXPECT_FALSE(bus::appIsRunning("NoSuchProgramHere").running);
  EXPECT_FALSE(bus::nameIsOwned("NoSuchProgramHere"));
}

TEST(BusChild, ClaimOfATakenNameIsRefused) {
  if (!std::getenv("ZM_BUS_CHILD")) GTEST_SKIP() << "runs as a child of Bus.PresenceAnswersWithVersion...";
  EXPECT_TRUE(bus::nameIsOwned("BusTestProgram"));
  const bus::RunningApp app = bus::appIsRunning("BusTestProgram");
  EXPECT_TRUE(app.running);
  EXPECT_EQ(app.version, "2.50");
  EXPECT_EQ(bus::claimProgramName("BusTestProgram", "2.50"), bus::Claim::AlreadyRunning);
}

TEST(Bus, WithoutASessionBusAppIsRunningSaysNoWithOneLogLine) {
  const ProcessResult r = test::runSelf("BusChild.NoSessionBus",
                                        {{"ZM_BUS_CHILD", "1"},
                                         {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zm-no-bus"}});
  EXPECT_TRUE(r.succeeded()) << r.out.constData() << r.err.constData();
  EXPECT_TRUE(r.out.contains("[       OK ]"));
}

TEST(BusChild, NoSessionBus) {
  if (!std::getenv("ZM_BUS_CHILD")) GTEST_SKIP() << "runs as a child of Bus.WithoutASessionBus...";
  test::LogCapture log;
  EXPECT_FALSE(bus::appIsRunning("Zelmora").running);
  EXPECT_FALSE(bus::appIsRunning("Zelmora").running);
  EXPECT_FALSE(bus::nameIsOwned("Zelmora"));
  EXPECT_FALSE(bus::post("com.brambleworks.selenar_rotate", "string object", {}));
  EXPECT_EQ(log.count("no session bus"), 1);
}
