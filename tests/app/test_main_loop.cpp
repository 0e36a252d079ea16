// The main loop on virtual time: the heartbeat and its rate, the Track List hand-over, the sun timer's
// start, the maintenance check of the debug log, the time slider's offset and the midnight action.

#include "shell/DebugLog.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/LogCapture.h"

#include <QFile>

#include <atomic>

using namespace zm;
using zm::test::satWithChannel;

namespace {

class MainLoopTest : public test::ShellTest {
 protected:
  void SetUp() override {
    fakeCatalogue.passSearch = [](SatelliteObject&, double, double, SiteRec&) {};
    main = satWithChannel("ISS");
    main->mainSatellite = true;
    shell->state.setMainSatObj(main);
    shell->state.setStartUpComplete(true);
    shell->state.setProgramRunning(true);
    shell->state.getSiteRec().overHorizonDegrees = -5.0;
  }
  void start() { shell->loop.startTimers(0.1, 0.1); }
  SatellitePtr main;
};

}  // namespace

TEST_F(MainLoopTest, HeartbeatSpeedsUpOnlyStrictlyAboveTheOverHorizonElevation) {
  shell->state.setRadioUpdatesPerSecond(4.0);
  main->elevationDegs = -5.0;  // exactly at it: the 1 s heartbeat stays
  start();
  clock.advance(10.0);
  EXPECT_EQ(shell->loop.heartBeatInterval(), 1000000000u);
  EXPECT_EQ(shell->loop.heartBeatRearms(), 0);
  EXPECT_EQ(shell->loop.heartBeats(), 11);  // at once, then once a second

  main->elevationDegs = -4.999;
  clock.advance(1.0);
  EXPECT_EQ(shell->loop.heartBeatInterval(), 250000000u);
  const long before = shell->loop.heartBeats();
  clock.advance(10.0);
  // Four ticks a second and no re-arming on every tick (that would fire at once each time).
  EXPECT_EQ(shell->loop.heartBeats() - before, 40);
  EXPECT_EQ(shell->loop.heartBeatRearms(), 1);

  main->elevationDegs = -30.0;
  clock.advance(1.0);
  EXPECT_EQ(shell->loop.heartBeatInterval(), 1000000000u);
  EXPECT_EQ(shell->loop.heartBeatRearms(), 2);
}

TEST_F(MainLoopTest, RateOfZeroKeepsTheOneSecondHeartbeat) {
  shell->state.setRadioUpdatesPerSecond(0.0);
  main->elevationDegs = 30.0;
  start();
  clock.advance(3.0);
  EXPECT_EQ(shell->loop.heartBeatInterval(), 1000000000u);
}

TEST_F(MainLoopTest, HeartbeatWaitsForStartUpAndRefreshesTheStatus) {
  shell->state.setStartUpComplete(false);
  main->elevationDegs = 10.0;
  start();
  clock.advance(2.0);
  EXPECT_FALSE(calls.has("updateVFO:YES"));
  EXPECT_EQ(calls.count("displayStatus"), 3);
  EXPECT_EQ(calls.count("resetVFOSlider"), 3);
  shell->state.setStartUpComplete(true);
  clock.advance(1.0);
  EXPECT_TRUE(calls.has("visibleWarning"));
  EXPECT_TRUE(main->aos);
}

TEST_F(MainLoopTest, TrackListMovesToTheNextRisingSatelliteEveryTwoSeconds) {
  auto soon = satWithChannel("SOON");
  for (const auto& s : {main, soon}) {
    s->tracked = true;
    s->enabled = 1;
    s->satActivePass = true;
    s->maxElevation = 40;
    s->elevationDegs = -20;
  }
  main->secondsToAOS = 3000;
  soon->secondsToAOS = 600;
  ASSERT_TRUE(shell->state.setCatalogue({main, soon}));
  shell->selection.updateTrackedArray();
  shell->state.setUseTrackList(true);
  start();
  clock.advance(2.0);
  EXPECT_EQ(shell->state.mainSatObj(), main);  // not more than two seconds since the last look
  clock.advance(1.0);
  EXPECT_EQ(shell->state.mainSatObj(), soon);
  EXPECT_TRUE(calls.has("satChanged:SOON:FM"));
  EXPECT_TRUE(calls.has("noLongerVisibleWarning:ISS"));
}

TEST_F(MainLoopTest, SunRunsFirstAfterTwoSecondsThenEveryFive) {
  std::atomic<int> sunRuns = 0, moonRuns = 0;
  fakeCatalogue.passSearch = [&](SatelliteObject& sat, double, double, SiteRec&) {
    if (sat.name() == "Sun") ++sunRuns;
    if (sat.name() == "Moon") ++moonRuns;
  };
  ASSERT_TRUE(shell->state.setCatalogue({satWithChannel("Sun"), satWithChannel("Moon")}));
  start();
  clock.advance(1.9);
  settle();
  EXPECT_EQ(sunRuns.load(), 0);
  clock.advance(0.1);
  settle();
  // The first call (without the moon), and the 5 s timer's first firing at once (with it): a request
  // made while the cycle before it still waits on the sun queue joins it, so one or two cycles ran,
  // and the moon once either way.
  EXPECT_GE(sunRuns.load(), 1);
  EXPECT_LE(sunRuns.load(), 2);
  EXPECT_EQ(moonRuns.load(), 1);
  const int first = sunRuns.load();
  // Then one cycle with the moon every 5 s.
  clock.advance(5.0);
  settle();
  clock.advance(5.0);
  settle();
  EXPECT_EQ(sunRuns.load(), first + 2);
  EXPECT_EQ(moonRuns.load(), 3);
}

TEST_F(MainLoopTest, DebugLogAboveTenMebibytesTurnsTheDebugSwitchesOff) {
  test::LogCapture log;
  const QString path = home.file("run.txt");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_TRUE(f.resize(10485761));  // sparse
  f.close();
  shell->loop.setDebugLogFilePath(path);
  shell->settings.controls().debug = true;
  shell->settings.controls().debugRotor = true;
  shell->settings.debugPrefsChanged();
  ASSERT_TRUE(shell->state.radioDebug());
  start();
  clock.advance(899.0);
  EXPECT_FALSE(log.contains("checkDebugLogSize"));
  clock.advance(1.0);  // the first check, 900 s after start
  settle();
  EXPECT_TRUE(log.contains("checkDebugLogSize:debug log file 10485 kb"));
  EXPECT_FALSE(shell->state.radioDebug());
  EXPECT_FALSE(shell->state.rotorDebug());
  EXPECT_FALSE(defaults->boolForKey("debug", true));
  EXPECT_FALSE(defaults->boolForKey("debug_rotor", true));
  EXPECT_TRUE(calls.has("notify:Debug Log:The Debug Log has grown larger than 10.49 MB, turning debug log checkboxes off"));
  log.clear();
  clock.advance(7200.0);  // then every two hours
  settle();
  EXPECT_EQ(log.count("checkDebugLogSize:debug log file"), 1);
}

TEST_F(MainLoopTest, TimeSliderDeadBandAndScale) {
  struct Case {
    double value;
    MainLoop::SlideModifier modifier;
    double snapped, offset;
  };
  const Case cases[] = {
      {4.9, MainLoop::SlideModifier::None, 0.0, 0.0},
      {-5.0, MainLoop::SlideModifier::Shift, -5.0, -5.0 * 0.166667 * 60},
      {10.0, MainLoop::SlideModifier::None, 10.0, 600.0},
      {10.0, MainLoop::SlideModifier::Alt, 10.0, 10.0 * 24 * 60},
      {-7.0, MainLoop::SlideModifier::Ctrl, -7.0, -7.0 * 120 * 60},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(shell->loop.timeSlid(c.value, MainLoop::SlideEvent::Drag, c.modifier), c.snapped);
    EXPECT_NEAR(shell->state.virtualTimeOffsetSeconds(), c.offset, 1e-9);
  }
  // The offset reaches program time at the next calculation.
  settle();
  EXPECT_NEAR(shell->state.timeBaseSecs(), timeBase() - 7.0 * 120 * 60, 1e-6);
}

TEST_F(MainLoopTest, ClickingTheSliderWithoutDraggingEndsSlidingAfterASecond) {
  test::LogCapture log;
  shell->loop.timeSlid(0, MainLoop::SlideEvent::MouseDown, MainLoop::SlideModifier::None);
  EXPECT_TRUE(shell->state.timeSliding());
  EXPECT_TRUE(calls.has("timeSlidingStarted"));
  clock.advance(1.0);
  EXPECT_FALSE(shell->state.timeSliding());
  EXPECT_TRUE(log.contains("timeSlid:slider clicked not dragged"));
  EXPECT_TRUE(calls.has("timeSlidingDone"));
  EXPECT_TRUE(calls.has("satChanged:ISS:FM"));
}

TEST_F(MainLoopTest, MidnightActionIsScheduledOnceAndNeedsTheUpdateSwitch) {
  test::LogCapture log;
  fakeElementUpdates.newer = true;
  shell->loop.scheduleMidnightAction();
  shell->loop.scheduleMidnightAction();
  EXPECT_TRUE(log.contains("scheduleMidnightAction:already scheduled"));
  EXPECT_TRUE(shell->loop.midnightActionScheduled());
  clock.advance(86400.0 + 3600);  // past the next local midnight, whatever the zone
  EXPECT_FALSE(shell->loop.midnightActionScheduled());
  EXPECT_EQ(calls.count("downloadKeps"), 0);

  fakeElementUpdates.autoUpdate = true;
  shell->loop.scheduleMidnightAction();
  clock.advance(86400.0 + 301);
  EXPECT_EQ(calls.count("downloadKeps"), 1);
  EXPECT_TRUE(calls.has("showAutoUpdateText:Updating"));
  EXPECT_TRUE(log.contains("doMidnightAction:delay:"));
  EXPECT_TRUE(shell->loop.midnightActionScheduled());  // the next midnight
}
