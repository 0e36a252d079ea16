// The delayed steps of the start as the program runs them, on virtual time: the Sun once 2 s after the
// start and the Sun with the Moon every 5 s from 7 s on, the announcements playing from 5 s on, and the
// automatic element update that asks the server before it arms the midnight update.

#include "app/Composition.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/VirtualScheduler.h"
#include "tests/support/FixtureFiles.h"
#include "tests/support/StallingHttpServer.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace zm {
namespace {

class StartTimersTest : public ::testing::Test {
 protected:
  StartTimersTest() { setScheduler(&clock); }
  ~StartTimersTest() override {
    if (program) {
      program->shutDown();
      program->shell().drainQueues();
      mainQueue().pump();
      program.reset();
    }
    mainQueue().pump();
    setScheduler(nullptr);
  }

  void start() {
    program = std::make_unique<Composition>();
    program->shell().defaults.setValue("check_for_updates", false);
    program->shell().defaults.setValue("speech", false);
    if (before) before(*program);
    ASSERT_TRUE(program->launch({}));
    program->openWindows();
    mainQueue().pump();
  }
  // Moves the clock to the given seconds after the start and lets the queues finish what fell due.
  void advanceTo(double seconds) {
    clock.advance(seconds - now);
    now = seconds;
    for (int i = 0; i < 3; ++i) {
      program->shell().drainQueues();
      mainQueue().pump();
    }
  }
  SatellitePtr find(const char* name) { return program->shell().state.findSatellite(name); }

  test::TempHome home;
  VirtualScheduler clock;  // installed before the program, so that all its timers run on it
  std::function<void(Composition&)> before;
  std::unique_ptr<Composition> program;
  double now = 0;
};

TEST_F(StartTimersTest, SunFirstAfterTwoSecondsMoonFromSevenAndAnnouncementsFromFive) {
  start();
  const SatellitePtr sun = find("Sun");
  const SatellitePtr moon = find("Moon");
  ASSERT_TRUE(sun && moon);
  Announcements& announcements = program->services().announcements;
  announcement probe;
  probe.setText(QStringLiteral("start-up probe"));
  announcements.enqueue(probe);
  const auto waiting = [&announcements] { return announcements.announcements().size(); };

  advanceTo(1.9);
  EXPECT_EQ(sun->satOrbitRadius, 0.0);
  advanceTo(2.0);
  EXPECT_GT(sun->satOrbitRadius, 0.0) << "the Sun's first run";
  EXPECT_EQ(moon->satOrbitRadius, 0.0) << "the first run leaves the Moon out";
  advanceTo(4.9);
  EXPECT_EQ(waiting(), 1u) << "nothing plays before the announcements start";
  advanceTo(5.0);
  EXPECT_EQ(waiting(), 0u) << "the announcements play from 5 s on";
  advanceTo(6.9);
  EXPECT_EQ(moon->satOrbitRadius, 0.0) << "the 5 s timer's first firing is 5 s after the first run";
  advanceTo(7.0);
  EXPECT_GT(moon->satOrbitRadius, 0.0);
}

TEST_F(StartTimersTest, AutomaticElementUpdateAsksTheServerBeforeArmingMidnight) {
  // The source's server holds the question unanswered until it goes.
  auto server = std::make_unique<test::StallingHttpServer>(std::vector<std::string>{"/keps.txt"}, std::string());
  ASSERT_NE(server->port(), 0);
  before = [&server](Composition& program) {
    AppShell& shell = program.shell();
    shell.defaults.setValue("auto_update_keps", true);
    shell.defaults.setValue("auto_update_kep_source", 1);
    QDir().mkpath(shell.app.dataPath());
    test::writeFile(shell.app.dataPath() + "/amsat_tle.dat", QByteArray::fromStdString(server->base() + "/keps.txt\n"));
  };
  start();
  AppShell& shell = program->shell();
  // Only the main queue is run here: the download queue waits on the server.
  clock.advance(4.9);
  mainQueue().pump();
  EXPECT_TRUE(server->targets().empty());
  clock.advance(0.1);
  mainQueue().pump();
  const auto until = [](const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < end) {
      mainQueue().pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
  };
  ASSERT_TRUE(until([&server] { return !server->targets().empty(); })) << "the server is asked 5 s after the start";
  EXPECT_FALSE(shell.loop.midnightActionScheduled()) << "the midnight update waits for the answer";
  // The server goes without answering: the check could not tell, so the elements are fetched, and the
  // midnight update is armed.
  server.reset();
  EXPECT_TRUE(until([&shell] { return shell.loop.midnightActionScheduled(); }));
}

}  // namespace
}  // namespace zm
