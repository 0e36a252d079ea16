// The moon calculation loop and the rotation message to the main program.

#include "SelenarTestSupport.h"

#include "platform/bus.h"
#include "platform/dispatch/VirtualScheduler.h"
#include "selenar/MoonTracker.h"
#include "selenar/sampa/sampa.h"
#include "tests/support/Environment.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SilentBusPeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <vector>

namespace zm {
namespace {

constexpr double kWallStart = 1798761600.0;  // 2027-01-01 00:00 UTC

// Run as a child by ZelmoraStandIn: owns the main program's bus name with the version it is given.
TEST(ZelmoraStandIn, DISABLED_ServesTheBusName) {
  // The version arrives through the environment because the test runner passes no arguments to a
  // test body. Without the variable the test fails at once.
  const char* version = std::getenv("ZM_STANDIN_VERSION");
  ASSERT_NE(version, nullptr);
  ASSERT_EQ(bus::claimProgramName("Zelmora", version), bus::Claim::Owned);
  // std::endl also flushes, so the line leaves this process right away although the output may be
  // a pipe.
  std::cout << "standin ready" << std::endl;
  // The bound lets a child whose parent died end by itself and give the name back.
  test::settle(120000);  // until the parent ends it
}

// The argument is a Julian day and the result is in hours. 19h 21m is 0.80625 of a day, so
// 2446895.5 becomes 2446896.30625. The tolerance is half a second of time.
TEST(MoonMath, GreenwichSiderealTimeOfAPublishedExample) {
  // 1987 April 10, 0h UT: mean sidereal time 13h 10m 46.3668s.
  EXPECT_NEAR(greenwichMeanSiderealTime(2446895.5), 13.0 + 10.0 / 60 + 46.3668 / 3600, 0.5 / 3600);
  // 19h 21m 00s UT the same day: 8h 34m 57.0896s.
  EXPECT_NEAR(greenwichMeanSiderealTime(2446896.30625), 8.0 + 34.0 / 60 + 57.0896 / 3600, 0.5 / 3600);
}

TEST(MoonMath, HourAngleAndAzimuthAgreeWithTheComponentsTopocentricAzimuth) {
  // The displayed hour angle, put through the azimuth formula, lands where the component puts the moon.
  const double stations[][2] = {{52.0, 5.0}, {-33.9, 151.2}, {38.9, -77.5}, {64.1, -21.9}};
  for (const auto& st : stations) {
    const MoonSiteRec site = preCalcSite(st[0], st[1], 0);
    // Steps of 7 h 13 min give ten instants per station in the three days, spread over different
    // times of day.
    for (double t = kWallStart; t < kWallStart + 3 * 86400; t += 7 * 3600 + 13 * 60) {
      const MoonCalculation c = calculateMoon(site, t);
      ASSERT_EQ(c.code, 0);
      // The hour angle is not reduced to one turn in a fixed range, so code that uses it must
      // accept values from -180 up to 360.
      EXPECT_GE(c.record.hourAngle, -180.0);
      EXPECT_LT(c.record.hourAngle, 360.0);
      // Longitude comes first here and latitude second, the reverse of preCalcSite.
      const double a = azimuthFromHourAngle(st[1], st[0], c.record.hourAngle, c.record.declination);
      double diff = std::fabs(a - c.record.azimuth);
      // Takes the short way round north: 359.995 against 0.005 differs by 359.99, which becomes
      // 0.01.
      diff = std::min(diff, 360.0 - diff);
      EXPECT_LT(diff, 0.02) << st[0] << "," << st[1] << " t=" << t;
    }
  }
}

TEST(MoonMath, TheRecordIsTheComponentsTopocentricMoon) {
  // One instant checked against the component called directly with the program's fixed inputs.
  const MoonSiteRec site = preCalcSite(48.2, 16.37, 500);
  const MoonCalculation c = calculateMoon(site, kWallStart + 12345.9);  // fractions of a second dropped
  ASSERT_EQ(c.code, 0);
  sampa_data d;
  d.spa.year = 2027;
  d.spa.month = 1;
  d.spa.day = 1;
  // 12345.9 s is 3 h 25 min 45.9 s, and the calculation uses second 45.
  d.spa.hour = 3;
  d.spa.minute = 25;
  d.spa.second = 45;
  d.spa.delta_t = 66.4;
  d.spa.longitude = 16.37;
  d.spa.latitude = 48.2;
  // The site above lies at 500, yet 200 is what must go in for the results to match: the site's
  // altitude does not reach the component.
  d.spa.elevation = 200;
  d.spa.pressure = 1000;
  d.spa.temperature = 11;
  d.spa.atmos_refract = 0.5667;
  ASSERT_EQ(sampa_calculate(&d), 0);
  // Equal inputs to the same component must give equal doubles, so no tolerance beyond rounding is
  // allowed.
  EXPECT_DOUBLE_EQ(c.record.elevation, d.mpa.e0);
  EXPECT_DOUBLE_EQ(c.record.azimuth, d.mpa.azimuth);
  EXPECT_DOUBLE_EQ(c.record.declination, d.mpa.delta_prime);
  EXPECT_DOUBLE_EQ(c.record.distance, d.mpa.cap_delta);
  // A coarse check of the unit: the moon's distance stays within roughly 356000 to 407000 km.
  EXPECT_GT(c.record.distance, 350000);
  EXPECT_LT(c.record.distance, 410000);
}

TEST(MoonMath, SiteRecord) {
  // Altitude goes in as metres and is kept in kilometres, so 1500 becomes 1.5. West longitudes are
  // negative, hence the sine of -1.
  const MoonSiteRec s = preCalcSite(45.0, -90.0, 1500);
  EXPECT_NEAR(s.siteLatRads, M_PI / 4, 1e-15);
  EXPECT_NEAR(s.siteLongRads, -M_PI / 2, 1e-15);
  EXPECT_DOUBLE_EQ(s.siteAltitude_kM, 1.5);
  EXPECT_NEAR(s.CosSiteLat, std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(s.sinSiteLong, -1.0, 1e-15);
  // cos 90° = 0: the mean of the equatorial and polar factors.
  EXPECT_NEAR(s.siteAltitudeGEOC, 0.9983235540653814 * 6378.16 + 1.5, 1e-9);
  // At the equator the cosine of twice the latitude is 1 and the factor comes out as 1, which
  // leaves the bare equatorial radius.
  EXPECT_NEAR(preCalcSite(0, 0, 0).siteAltitudeGEOC, 6378.16, 1e-9);
}

TEST(MoonRotation, WantedOnlyWithTheSwitchOnNoFileAndTheMoonAboveMinusFive) {
  struct Case {
    bool rotor, file;
    double elevation;
    bool wanted;
  };
  // The limit is strict, so exactly -5 sends nothing. NaN must count as not wanted, which holds
  // for a test written as "greater than -5" but not for its negated opposite.
  const Case cases[] = {
      {true, false, -4.9, true}, {true, false, -5.0, false}, {true, false, 45.0, true},
      {false, false, 45.0, false}, {true, true, 45.0, false},  {true, false, std::nan(""), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rotationWanted(c.rotor, c.file, c.elevation), c.wanted) << c.rotor << c.file << c.elevation;
}

TEST(MoonRotation, VersionsReadAsDecimals) {
  struct Case {
    const char* text;
    int hundredths;
  };
  // The text is one decimal number, not two numbers around a dot: "2.5" is 250 and newer than
  // "2.46", while "2.10" is 210 and older. Further decimals are cut, trailing letters ignored, and
  // text without a number gives 0, below any required version.
  const Case cases[] = {{"2.46", 246}, {"2.45", 245}, {"2.5", 250}, {"2.50", 250}, {"2.10", 210},
                        {"3", 300},    {"2.465", 246}, {"10.01b", 1001}, {"abc", 0}, {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(versionHundredths(c.text), c.hundredths) << c.text;
}

TEST(RotorBulbFlash, DurationIsHalfThePauseAtMostHalfASecond) {
  EXPECT_EQ(flashDuration(std::numeric_limits<double>::infinity()), 0.5);  // the first flash
  EXPECT_EQ(flashDuration(1.0), 0.5);
  // The pause is the time since the last flash. Half of it is used up to a cap of 0.5 s, and there
  // is no flash once the half drops below 0.005 s: 0.01 still gives 0.005, while 0.0099 gives
  // none.
  EXPECT_DOUBLE_EQ(*flashDuration(0.6), 0.3);
  EXPECT_DOUBLE_EQ(*flashDuration(0.01), 0.005);
  EXPECT_FALSE(flashDuration(0.0099).has_value());
  EXPECT_FALSE(flashDuration(-1).has_value());
}

TEST(RotorBulbFlash, ShowsTheImageThenGreyOnVirtualTime) {
  VirtualScheduler clock;
  setScheduler(&clock);
  std::vector<std::pair<double, Bulb>> shown;
  // Notes the virtual time with each image, so the test can check when it was shown as well as the
  // order.
  RotorBulb bulb([&](Bulb b) { shown.emplace_back(clock.monotonicNow(), b); });
  bulb.flash(Bulb::Green);
  mainQueue().pump();
  clock.advance(0.6);  // grey at 0.5; the flash is recorded at 0
  bulb.flash(Bulb::Yellow);  // 0.6 s after the recorded one: lasts 0.3 s
  mainQueue().pump();
  clock.advance(1.0);
  // Uninstalled while the clock still exists; a later timer would otherwise reach for a destroyed
  // scheduler.
  setScheduler(nullptr);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], std::make_pair(0.0, Bulb::Green));
  EXPECT_EQ(shown[1].second, Bulb::Grey);
  // The first flash has no predecessor, so it lasts the full 0.5 s. The second starts at 0.6 and
  // lasts 0.3, which puts its grey at 0.9.
  EXPECT_NEAR(shown[1].first, 0.5, 1e-9);
  EXPECT_EQ(shown[2].second, Bulb::Yellow);
  EXPECT_NEAR(shown[2].first, 0.6, 1e-9);
  EXPECT_EQ(shown[3].second, Bulb::Grey);
  EXPECT_NEAR(shown[3].first, 0.9, 1e-9);
}

// Collects rotation messages arriving on the session bus.
class RotationObserver {
 public:
  RotationObserver() {
    token_ = bus::addObserver(kSelenarRotateNotification,
                              [this](const QString&, const QString& object, const QVariantMap& info) {
                                // Both lists grow under one lock, so an index names the same
                                // message in each, and the test may read while messages arrive.
                                std::lock_guard<std::mutex> lock(mutex_);
                                objects_.push_back(object);
                                infos_.push_back(info);
                              });
  }
  // The callback holds this, so it has to be unregistered before the lists and the mutex are
  // destroyed.
  ~RotationObserver() { bus::removeObserver(token_); }
  bool ok() const { return token_ > 0; }
  size_t count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return infos_.size();
  }
  // Returns a copy, which stays valid after the lock is released even if the vector grows and
  // moves its elements.
  QVariantMap info(size_t i) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return infos_.at(i);
  }
  QString object(size_t i) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return objects_.at(i);
  }

 private:
  int token_ = 0;
  mutable std::mutex mutex_;
  std::vector<QString> objects_;
  std::vector<QVariantMap> infos_;
};

// What the hooks were called with. Records and arrows are appended together, so equal indices
// belong to the same calculation; hold the mutex for any access.
struct Shown {
  std::mutex mutex;
  std::vector<MoonRecord> records;
  std::vector<bool> arrows;
  std::vector<Bulb> bulbs;
};

// The hooks keep a reference to shown. It must therefore be declared before the tracker and
// outlive it, along with any flash still to come.
MoonTracker::Hooks hooksInto(Shown& shown) {
  MoonTracker::Hooks hooks;
  hooks.display = [&shown](const MoonRecord& r, bool up) {
    std::lock_guard<std::mutex> lock(shown.mutex);
    shown.records.push_back(r);
    shown.arrows.push_back(up);
  };
  hooks.showBulb = [&shown](Bulb b) {
    std::lock_guard<std::mutex> lock(shown.mutex);
    shown.bulbs.push_back(b);
  };
  return hooks;
}

// The station, and one instant with the moon well up and one with it well down.
struct MoonScene {
  double lat = 52.0, lon = 5.0;
  double up = 0, down = 0;
  MoonScene() {
    const MoonSiteRec site = preCalcSite(lat, lon, 0);
    // The 20 degree margins keep the moon clear of the -5 degree limit for the few seconds a loop
    // runs.
    up = test::findMoonInstant(site, kWallStart, [](double e) { return e > 20; });
    down = test::findMoonInstant(site, kWallStart, [](double e) { return e < -20; });
  }
};

class MoonRotationOnBus : public ::testing::Test {
 protected:
  void SetUp() override {
    ZM_REQUIRE_SESSION_BUS();
    // MoonScene starts both instants at 0, so this also stops the test when the search found no
    // such moment.
    ASSERT_GT(scene_.up, 0);
    ASSERT_GT(scene_.down, 0);
  }
  // The loop's first calculation at the instant, with the rotor switch as given.
  void runLoopAt(MoonTracker& tracker, double wall, int seconds = 0) {
    // The clock is shared by the cases of a test, so its wall time is set anew before each loop.
    clock_.setWallStart(wall);
    setScheduler(&clock_);
    tracker.calculationsLoop();
    clock_.runDue();
    // Seconds pass one at a time after the first calculation, so a loop with an interval of one
    // second makes seconds + 1 calculations.
    for (int i = 0; i < seconds; ++i) clock_.advance(1.0);
    // The loop is stopped before the scheduler is taken away, so none of its timers remains on the
    // virtual clock.
    tracker.stopCalculationsLoop();
    setScheduler(nullptr);
  }
  MoonScene scene_;
  VirtualScheduler clock_;
};

TEST_F(MoonRotationOnBus, SentWithTheCalculatedValuesWhenAllConditionsHold) {
  // 2.46 is the lowest version that is accepted, so this covers the limit itself.
  test::ZelmoraStandIn zelmora("2.46");
  ASSERT_TRUE(zelmora.ready()) << zelmora.output();
  RotationObserver observer;
  ASSERT_TRUE(observer.ok());
  Shown shown;
  test::LogCapture log;
  MoonTracker tracker(hooksInto(shown));
  tracker.setStation(scene_.lat, scene_.lon, 0);
  tracker.setRotorEnabled(true);
  tracker.setDebugEnabled(true);
  runLoopAt(tracker, scene_.up, 2);  // three calculations, one a second

  ASSERT_TRUE(test::waitUntil([&] { return observer.count() >= 3; })) << observer.count();
  // Waiting for three messages cannot show a fourth; the pause gives an extra one time to arrive
  // before the exact count.
  test::settle(200);
  EXPECT_EQ(observer.count(), 3u);
  // One message a second, each with that second's values (signals that this process both sends and
  // observes may arrive out of order, so they are matched by value).
  std::vector<MoonRecord> expected;
  // Recomputed outside the tracker at up, up + 1 and up + 2, the wall times of the three
  // calculations.
  for (int s = 0; s < 3; ++s) expected.push_back(calculateMoon(tracker.site(), scene_.up + s).record);
  EXPECT_GT(expected[0].elevation, 20);
  std::vector<bool> matched(3, false);
  for (size_t i = 0; i < observer.count(); ++i) {
    const QVariantMap info = observer.info(i);
    EXPECT_EQ(observer.object(i), "string object");
    ASSERT_EQ(info.size(), 3);
    for (const char* key : {"azimuth", "elevation", "range"})
      EXPECT_EQ(info.value(key).metaType().id(), QMetaType::Double) << key;
    for (size_t s = 0; s < expected.size(); ++s) {
      // Exact comparison is meant: the doubles have to cross the bus unchanged.
      if (info.value("azimuth").toDouble() == expected[s].azimuth &&
          info.value("elevation").toDouble() == expected[s].elevation &&
          info.value("range").toDouble() == expected[s].distance)
        matched[s] = true;
    }
  }
  // With exactly three messages and each second matched, none was sent twice in place of another.
  EXPECT_EQ(matched, std::vector<bool>(3, true));
  EXPECT_EQ(log.count("sendRotationToZelmora:azimuth:"), 3);
  std::lock_guard<std::mutex> lock(shown.mutex);
  EXPECT_EQ(shown.records.size(), 3u);
  ASSERT_FALSE(shown.bulbs.empty());
  EXPECT_EQ(shown.bulbs.front(), Bulb::Green);
}

TEST_F(MoonRotationOnBus, NotSentWhenAConditionFails) {
  // Recent enough to be accepted, so the version cannot be the reason that nothing is sent.
  test::ZelmoraStandIn zelmora("2.50");
  ASSERT_TRUE(zelmora.ready()) << zelmora.output();
  RotationObserver observer;
  ASSERT_TRUE(observer.ok());
  struct Case {
    const char* what;
    bool rotor;
    bool predictions;
    bool moonUp;
  };
  // Each case breaks one condition and keeps the other two, so every condition is seen to block by
  // itself.
  for (const Case c : {Case{"rotor switch off", false, false, true}, Case{"predictions file open", true, true, true},
                       Case{"moon down", true, false, false}}) {
    Shown shown;
    MoonTracker tracker(hooksInto(shown));
    tracker.setStation(scene_.lat, scene_.lon, 0);
    tracker.setRotorEnabled(c.rotor);
    tracker.setPredictionsRunning(c.predictions);
    if (c.predictions) {
      // The loop pauses during a run; a calculation made for the run itself sends nothing either.
      runLoopAt(tracker, scene_.up);
      EXPECT_TRUE(tracker.calculate(scene_.up, true).has_value());
      EXPECT_TRUE(tracker.calculate(scene_.up, false).has_value());
      mainQueue().pump();
    } else {
      runLoopAt(tracker, c.moonUp ? scene_.up : scene_.down);
      std::lock_guard<std::mutex> lock(shown.mutex);
      EXPECT_EQ(shown.records.size(), 1u) << c.what;  // shown all the same
    }
    test::settle(300);
    // The observer lives through all the cases, so the count must still be 0 from the earlier ones
    // too.
    EXPECT_EQ(observer.count(), 0u) << c.what;
    std::lock_guard<std::mutex> lock(shown.mutex);
    // Asking ends in a flash either way, green or yellow, so no bulb means the checks came before
    // the bus call.
    EXPECT_TRUE(shown.bulbs.empty()) << c.what;  // the main program was not even asked
  }
}

TEST_F(MoonRotationOnBus, AMainProgramThatNeverAnswersHoldsTheCalculationButNotTheQuit) {
  test::SilentBusPeer zelmora("zm-test-silent-zelmora", bus::kAppPath, bus::serviceName("Zelmora"));
  if (!zelmora.ok()) GTEST_SKIP() << "a main program already owns its name on this bus";
  Shown shown;
  test::LogCapture log;
  // Held by pointer so that the destructor can be run, and timed, at a chosen point.
  auto tracker = std::make_unique<MoonTracker>(hooksInto(shown));
  tracker->setStation(scene_.lat, scene_.lon, 0);
  tracker->setRotorEnabled(true);
  MoonTracker* t = tracker.get();
  // Must not run on this thread: the peer answers from here, so a calculation made here would wait
  // while nothing could count its call. The plain pointer stays valid because the destructor waits
  // for this queue.
  t->backgroundQueue().post([t, this] { t->calculate(scene_.up); });
  // The stand-in serves from this thread: the version read has gone out once it has counted it.
  ASSERT_TRUE(test::waitUntil([&] { return zelmora.calls("Get") == 1; }));
  QElapsedTimer took;
  took.start();
  tracker.reset();  // the tracker waits for its queue, where the read still waits for an answer
  // Staying under 1.5 s shows that the wait was cut short and did not simply run into its 2 s
  // limit.
  EXPECT_LT(took.elapsed(), 1500) << "the quit waited for the version read's 2 s bound";
  EXPECT_TRUE(log.contains("appIsRunning:[Zelmora] no version, stopped waiting"));
  EXPECT_TRUE(log.contains("Zelmora is not running"));
  // The yellow flash and its end, shown while the window is still here.
  EXPECT_TRUE(test::waitFor([&] {
    std::lock_guard<std::mutex> lock(shown.mutex);
    // No virtual clock is installed in this test, so the grey image comes half a second of real
    // time after the yellow one, here after the tracker is gone.
    return shown.bulbs.size() == 2;
  }, std::chrono::milliseconds(5000)));
  std::lock_guard<std::mutex> lock(shown.mutex);
  EXPECT_EQ(shown.bulbs, (std::vector<Bulb>{Bulb::Yellow, Bulb::Grey}));
}

TEST_F(MoonRotationOnBus, AnOldOrAbsentMainProgramGetsNothingAndAYellowFlash) {
  RotationObserver observer;
  ASSERT_TRUE(observer.ok());
  for (const char* version : {"2.45", "2.10", ""}) {  // "": no main program running
    std::unique_ptr<test::ZelmoraStandIn> zelmora;
    if (*version) {
      zelmora = std::make_unique<test::ZelmoraStandIn>(version);
      ASSERT_TRUE(zelmora->ready()) << zelmora->output();
    } else {
      ASSERT_TRUE(test::waitUntil([] { return !bus::appIsRunning("Zelmora").running; }));
    }
    Shown shown;
    test::LogCapture log;
    MoonTracker tracker(hooksInto(shown));
    tracker.setStation(scene_.lat, scene_.lon, 0);
    tracker.setRotorEnabled(true);
    runLoopAt(tracker, scene_.up, 2);
    test::settle(300);
    EXPECT_EQ(observer.count(), 0u) << version;
    const char* line = *version ? "Zelmora v2.46 or later is required" : "Zelmora is not running";
    // The first calculation and two more seconds make three attempts: a refusal is not remembered.
    EXPECT_EQ(log.count(line), 3) << version;  // every calculation tries again
    std::lock_guard<std::mutex> lock(shown.mutex);
    ASSERT_FALSE(shown.bulbs.empty()) << version;
    EXPECT_EQ(shown.bulbs.front(), Bulb::Yellow) << version;
  }
}

TEST(MoonTrackerLoop, ARefusedCalculationLogsItsCodeAndDoesNothingElse) {
  Shown shown;
  test::LogCapture log;
  MoonTracker tracker(hooksInto(shown));
  tracker.setStation(95.0, 5.0, 0);
  tracker.setRotorEnabled(true);
  VirtualScheduler clock;
  setScheduler(&clock);
  tracker.calculationsLoop();
  // Calculations fall at 0, 1 and 2 s, which gives the three log lines: a refused one does not end
  // the loop.
  clock.runDue();
  clock.advance(2.0);
  tracker.stopCalculationsLoop();
  setScheduler(nullptr);
  EXPECT_EQ(log.count("Calculations Error Code: 10"), 3);
  // The rotor switch is on, so this shows that a refused calculation stops before the main program
  // is looked for.
  EXPECT_FALSE(log.contains("Zelmora"));
  std::lock_guard<std::mutex> lock(shown.mutex);
  EXPECT_TRUE(shown.records.empty());
  EXPECT_TRUE(shown.bulbs.empty());
}

TEST(MoonTrackerLoop, IntervalAndArrow) {
  Shown shown;
  MoonTracker tracker(hooksInto(shown));
  tracker.setStation(52.0, 5.0, 0);
  tracker.setCalcSeconds(0);  // at least one second
  EXPECT_EQ(tracker.calcSeconds(), 1);
  tracker.setCalcSeconds(5);
  VirtualScheduler clock;
  setScheduler(&clock);
  tracker.calculationsLoop();
  clock.runDue();      // at once
  clock.advance(4.9);  // not yet
  {
    // Locked just for this block. The hooks take the same mutex while the clock advances, and
    // holding it across that call would block them.
    std::lock_guard<std::mutex> lock(shown.mutex);
    EXPECT_EQ(shown.records.size(), 1u);
  }
  // The clock reaches 5.1 s, past the second calculation at 5 s.
  clock.advance(0.2);
  tracker.stopCalculationsLoop();
  // A loop still running would calculate at 10, 15, 20 and 25 s, so the count of two proves the
  // stop.
  clock.advance(20);
  setScheduler(nullptr);
  {
    std::lock_guard<std::mutex> lock(shown.mutex);
    EXPECT_EQ(shown.records.size(), 2u);
  }

  // The arrow points up only for a strictly greater elevation.
  const MoonSiteRec site = tracker.site();
  const double rising = test::findMoonInstant(site, kWallStart, [&](double) { return true; });
  // Moves on in ten-minute steps until the elevation grows over the following minute. The
  // condition accepts any moon, so the search may start while it is sinking.
  double t = rising;
  while (calculateMoon(site, t + 60).record.elevation <= calculateMoon(site, t).record.elevation) t += 600;
  tracker.calculate(t);
  tracker.calculate(t + 60);
  EXPECT_TRUE(tracker.ascending());
  tracker.calculate(t + 60);  // the same instant again: an equal elevation
  EXPECT_FALSE(tracker.ascending());
  // The direct calls were made on this thread, and their display hooks wait on the main queue
  // until it is pumped.
  mainQueue().pump();
  std::lock_guard<std::mutex> lock(shown.mutex);
  // Two calculations by the loop and three direct ones. The arrow at index 2 compares with the
  // loop's last instant, which is unrelated, so the checks begin at index 3.
  ASSERT_EQ(shown.arrows.size(), 5u);
  EXPECT_TRUE(shown.arrows[3]);
  EXPECT_FALSE(shown.arrows[4]);
}

}  // namespace
}  // namespace zm
