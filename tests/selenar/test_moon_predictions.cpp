// Moon predictions: the file's header and lines, the pass blocks, the run's pace and its stop.

#include "SelenarTestSupport.h"

#include "platform/dispatch/VirtualScheduler.h"
#include "selenar/MoonPredictions.h"
#include "selenar/MoonTracker.h"
#include "selenar/sampa/sampa.h"
#include "tests/support/LogCapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <ctime>
#include <string>

namespace zm {
namespace {

// 20819 days of 86400 s after the Unix epoch. Being a UTC midnight, it lets an expected clock text
// be read straight off the seconds added to it.
constexpr double kWallStart = 1798761600.0;  // 2027-01-01 00:00 UTC

// A failed open yields a marker instead of an empty array, so a file that was not written cannot
// pass for an empty one.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

TEST(MoonPredictionsFile, HeaderIsFortyBytes) {
  // The second newline leaves an empty line under the titles. The day-long run below counts on it
  // when it looks for "\n\n".
  EXPECT_EQ(MoonPredictions::header(), QByteArray("time                 elevation azimuth\n\n"));
  EXPECT_EQ(MoonPredictions::header().size(), 40);
}

TEST(MoonPredictionsFile, StepLinesAndTheBlankLineBeforeEachPass) {
  const QString t = "2027/01/01 00:00:00 UTC";
  struct Case {
    double previous, elevation, azimuth;
    const char* bytes;
  };
  // Both comparisons are strict: a line needs an elevation above 0, and the blank line before it
  // needs a previous elevation below 0. Values take two decimals in a field of six, and 359.999
  // rounds up to 360.00 without being folded back to 0.
  const Case cases[] = {
      {0.0, 12.345, 123.456, "2027/01/01 00:00:00 UTC\t 12.35\t123.46\n"},  // first step after start: no blank
      {5.0, 1.0, 7.0, "2027/01/01 00:00:00 UTC\t  1.00\t  7.00\n"},
      {-0.01, 0.2, 359.999, "\n2027/01/01 00:00:00 UTC\t  0.20\t360.00\n"},  // a new pass
      {-3.0, 0.0, 90.0, ""},                                                   // exactly 0: nothing
      {0.0, 0.5, 90.0, "2027/01/01 00:00:00 UTC\t  0.50\t 90.00\n"},          // 0 is not below the horizon
      {10.0, -0.5, 90.0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MoonPredictions::stepText(c.previous, c.elevation, c.azimuth, t), QByteArray(c.bytes))
        << c.previous << " " << c.elevation;
}

TEST(MoonPredictionsFile, LinesIgnoreACommaLocale) {
  // Copied into a string because the buffer setlocale returns may be overwritten by the next call.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 not installed";
  const QByteArray bytes = MoonPredictions::stepText(0, 12.5, 200.25, "x");
  // Restored before the check, so the tests that follow run in the old locale whatever the
  // outcome. A comma locale leaking into the text would give " 12,50".
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(bytes, QByteArray("x\t 12.50\t200.25\n"));
}

TEST(MoonPredictionsFile, TimeTexts) {
  // 3723.9 s is 1 h 2 min 3.9 s; the fraction is cut, not rounded, so the text ends in 03.
  EXPECT_EQ(MoonPredictions::timeText(kWallStart + 3723.9, true), "2027/01/01 01:02:03 UTC");
  // The local base writes the system zone's time and abbreviation.
  const QString local = MoonPredictions::timeText(kWallStart, false);
  const std::time_t whole = static_cast<std::time_t>(kWallStart);
  std::tm tm{};
  ::localtime_r(&whole, &tm);
  char expected[32];
  std::strftime(expected, sizeof expected, "%Y/%m/%d %H:%M:%S", &tm);
  // Compared as a prefix, since the zone abbreviation after it depends on the machine.
  EXPECT_TRUE(local.startsWith(expected)) << local.toStdString();
}

// The station of the runs and an instant with the moon up.
struct Station {
  double lat = 40.0, lon = -105.0;
  // Must stay below lat and lon: members are initialised in the order they are declared, and this
  // one is computed from those two.
  MoonSiteRec site = preCalcSite(lat, lon, 0);
};

// The file's expected lines for steps from the start, straight from the position component.
QByteArray expectedFile(const Station& st, double start, int steps, double stepSeconds, double previous) {
  // Replays the run without MoonPredictions' own stepping. The parameter previous stands for the
  // elevation before the first step: 0 for a fresh object, negative when an earlier run ended with
  // the moon down.
  QByteArray out = MoonPredictions::header();
  for (int i = 0; i < steps; ++i) {
    const double t = start + i * stepSeconds;
    const std::time_t whole = static_cast<std::time_t>(t);
    std::tm utc{};
    ::gmtime_r(&whole, &utc);
    sampa_data d;
    // struct tm counts years from 1900 and months from 0, while the component wants calendar
    // numbers.
    d.spa.year = utc.tm_year + 1900;
    d.spa.month = utc.tm_mon + 1;
    d.spa.day = utc.tm_mday;
    d.spa.hour = utc.tm_hour;
    d.spa.minute = utc.tm_min;
    d.spa.second = utc.tm_sec;
    d.spa.delta_t = 66.4;
    d.spa.longitude = st.lon;
    d.spa.latitude = st.lat;
    // 200 goes in although the station's altitude is 0; the altitude is a fixed input here, not
    // taken from the station.
    d.spa.elevation = 200;
    d.spa.pressure = 1000;
    d.spa.temperature = 11;
    d.spa.atmos_refract = 0.5667;
    EXPECT_EQ(sampa_calculate(&d), 0);
    // e0 is the elevation before the refraction correction, so a pass begins at the geometric
    // horizon.
    const double e = d.mpa.e0;
    if (e > 0) {
      if (previous < 0) out += '\n';
      char time[40];
      std::strftime(time, sizeof time, "%Y/%m/%d %H:%M:%S UTC", &utc);
      out += QString::asprintf("%s\t%6.2f\t%6.2f\n", time, e, d.mpa.azimuth).toUtf8();
    }
    // Stored for steps below the horizon too; otherwise the first line of the next pass would not
    // see a negative value and would lose its blank line.
    previous = e;
  }
  return out;
}

// Runs are driven by a virtual clock, so seconds of pacing pass at once and the number of steps is
// exact.
class MoonPredictionsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    setScheduler(&clock_);
    tracker_.setStation(station_.lat, station_.lon, 0);
    ASSERT_TRUE(dir_.isValid());
  }
  void TearDown() override {
    // Blocks still waiting on the main queue run now, while the fixture's members and its clock
    // exist, rather than in a later test.
    mainQueue().pump();
    setScheduler(nullptr);
  }
  Station station_;
  VirtualScheduler clock_;
  MoonTracker tracker_;
  QTemporaryDir dir_;
};

TEST_F(MoonPredictionsRun, ADayInTenMinuteStepsTakesFourteenPointFourSeconds) {
  const double start = test::findMoonInstant(station_.site, kWallStart, [](double e) { return e > 10; });
  ASSERT_GT(start, 0);
  std::vector<double> shownClock;
  MoonPredictions run(tracker_, [&](double t) { shownClock.push_back(t); });
  run.setIntervalMinutes(10);
  const QString path = dir_.filePath("Moon Predictions.txt");
  ASSERT_TRUE(run.start(path, start));
  EXPECT_TRUE(tracker_.predictionsRunning());  // the live loop pauses
  EXPECT_FALSE(run.start(path, start));        // one run at a time

  // The extra 0.05 s puts the end halfway between two steps, so rounding in the clock cannot add
  // or drop one.
  clock_.advance(14.35);  // steps at 0, 0.1, ... 14.3 s: 144 of them
  // The date already points at the next step: 144 steps of 600 s make 86400 s.
  EXPECT_DOUBLE_EQ(run.loopDate(), start + 86400.0);
  clock_.advance(14.4);  // a second day, so that a new pass begins within the file
  EXPECT_DOUBLE_EQ(run.loopDate(), start + 2 * 86400.0);
  EXPECT_EQ(run.stop(), path);
  EXPECT_FALSE(run.isRunning());
  EXPECT_FALSE(tracker_.predictionsRunning());
  clock_.advance(5);
  EXPECT_DOUBLE_EQ(run.loopDate(), start + 2 * 86400.0);  // nothing after the stop

  const QByteArray file = readAll(path);
  EXPECT_EQ(file, expectedFile(station_, start, 288, 600, 0.0));
  EXPECT_TRUE(file.startsWith(MoonPredictions::header() + "2027/"));  // moon up: a line, no blank line first
  EXPECT_GE(file.count("\n\n"), 2);  // the header's and at least one new pass
  ASSERT_EQ(shownClock.size(), 288u);
  // The callback gets the date after it has moved on, so the last of the 288 values is the end of
  // the second day and not the last line's instant.
  EXPECT_DOUBLE_EQ(shownClock.back(), start + 2 * 86400.0);
  EXPECT_EQ(run.stop(), QString());  // no run: nothing to close
}

TEST_F(MoonPredictionsRun, ARunAfterOneThatEndedWithTheMoonDownStartsWithABlankLine) {
  const double down = test::findMoonInstant(station_.site, kWallStart, [](double e) { return e < -10; });
  const double up = test::findMoonInstant(station_.site, kWallStart, [](double e) { return e > 10; });
  ASSERT_GT(down, 0);
  ASSERT_GT(up, 0);
  MoonPredictions run(tracker_);
  run.setIntervalMinutes(60);
  const QString first = dir_.filePath("first.txt");
  ASSERT_TRUE(run.start(first, down));
  // Less than the 0.1 s between steps, so just the step at 0 runs.
  clock_.advance(0.05);  // one step
  run.stop();
  EXPECT_EQ(readAll(first), MoonPredictions::header());
  // The last elevation outlives stop(), and the next run takes it as its previous one.
  EXPECT_LT(run.lastElevation(), 0);

  const QString second = dir_.filePath("second.txt");
  ASSERT_TRUE(run.start(second, up));
  clock_.advance(0.05);
  run.stop();
  const QByteArray file = readAll(second);
  EXPECT_TRUE(file.startsWith(MoonPredictions::header() + "\n2027/")) << file.toStdString();
  // For previous just the sign counts, so -1.0 serves for whatever the first run ended on.
  EXPECT_EQ(file, expectedFile(station_, up, 1, 3600, -1.0));  // the first run ended below
}

TEST_F(MoonPredictionsRun, RefusedStepsWriteNothingButTheClockMovesOn) {
  // A latitude of 95 is outside -90..90, which the component refuses with code 10.
  tracker_.setStation(95.0, 0, 0);
  test::LogCapture log;
  MoonPredictions run(tracker_);
  run.setIntervalMinutes(1);
  const QString path = dir_.filePath("refused.txt");
  ASSERT_TRUE(run.start(path, kWallStart));
  clock_.advance(0.25);  // three steps
  run.stop();
  EXPECT_EQ(log.count("Calculations Error Code: 10"), 3);
  // Three steps of one minute: a refused step still advances the date by 60 s, or the run would
  // stick at the same instant.
  EXPECT_DOUBLE_EQ(run.loopDate(), kWallStart + 180);
  EXPECT_EQ(readAll(path), MoonPredictions::header());
}

TEST_F(MoonPredictionsRun, AFileThatCannotBeCreatedLeavesTheProgramIdle) {
  test::LogCapture log;
  MoonPredictions run(tracker_);
  EXPECT_FALSE(run.start(dir_.filePath("no/such/folder/x.txt"), kWallStart));
  EXPECT_FALSE(run.isRunning());
  // Were the flag left set by a failed start, the live loop would stay paused with no run to end
  // it.
  EXPECT_FALSE(tracker_.predictionsRunning());
  EXPECT_TRUE(log.contains("cannot create"));
}

TEST_F(MoonPredictionsRun, TheLiveLoopPausesDuringARunAndResumesAfter) {
  std::atomic<int> shown{0};
  MoonTracker tracker({[&](const MoonRecord&, bool) { ++shown; }, {}});
  tracker.setStation(station_.lat, station_.lon, 0);
  tracker.calculationsLoop();
  clock_.runDue();
  EXPECT_EQ(shown.load(), 1);
  MoonPredictions run(tracker);
  ASSERT_TRUE(run.start(dir_.filePath("p.txt"), kWallStart));
  clock_.advance(0.95);  // ten predictions steps, no live calculation
  // One live calculation plus the steps at 0, 0.1, ... 0.9 s; the display hook shows prediction
  // steps as well.
  EXPECT_EQ(shown.load(), 11);
  run.stop();
  // The clock now stands at 1.05 s, just past the live calculation due at 1 s.
  clock_.advance(0.1);  // the live second falls due
  EXPECT_EQ(shown.load(), 12);
  tracker.stopCalculationsLoop();
}

}  // namespace
}  // namespace zm
