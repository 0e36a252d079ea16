// The status texts: the CPU load as the mean of five readings ("?%" on a failed reading, samples kept),
// the up-time's singular and plural day, the countdown to the midnight update, the distance text, and
// the preferences window's three fields refreshed by the heartbeat only while it is visible.

#include "shell/StatusLine.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PreferencesWindow.h"
#include "tests/app/ShellFixture.h"

#include <QLabel>
#include <QTimeZone>

namespace zm::test {
namespace {

TEST(CpuLoadTest, MeanOfTheLastFiveReadingsAndAFailedReadingKeepsTheSamples) {
  double cpu = 0, wall = 100;
  bool fail = false;
  CpuLoad load([&]() -> std::optional<double> { return fail ? std::nullopt : std::optional<double>(cpu); },
               [&] { return wall; });
  // 0.5 s of CPU in 1 s: 50 %, diluted by the four samples still at 0.
  cpu += 0.5;
  wall += 1;
  EXPECT_EQ(load.displayCPU(), "10.0%");
  cpu += 0.25;
  wall += 1;
  EXPECT_EQ(load.displayCPU(), "15.0%");

  fail = true;
  EXPECT_EQ(load.displayCPU(), "?%");
  EXPECT_EQ(load.samples(), (std::array<double, 5>{50, 25, 0, 0, 0}));

  // Two busy threads count twice; the sixth reading replaces the first.
  fail = false;
  for (int i = 0; i < 4; ++i) {
    cpu += 2.0;
    wall += 1;
    load.displayCPU();
  }
  EXPECT_EQ(load.samples(), (std::array<double, 5>{200, 25, 200, 200, 200}));
  cpu += 2.0;
  wall += 1;
  EXPECT_EQ(load.displayCPU().toStdString(), "200.0%");
}

TEST(CpuLoadTest, TheProcessOwnClocksGiveANumber) {
  CpuLoad load;
  volatile double sink = 0;
  for (int i = 0; i < 2000000; ++i) sink = sink + i * 0.5;
  const QString text = load.displayCPU();
  ASSERT_TRUE(text.endsWith('%')) << text.toStdString();
  bool ok = false;
  text.chopped(1).toDouble(&ok);
  EXPECT_TRUE(ok) << text.toStdString();
}

TEST(StatusTextTest, UpTimeDaysAndTheDistanceText) {
  const std::pair<double, const char*> upTimes[] = {
      {0, "0 days, 00:00:00"},          {59.9, "0 days, 00:00:59"}, {86399, "0 days, 23:59:59"},
      {86400, "1 day, 00:00:00"},       {90061, "1 day, 01:01:01"}, {2 * 86400 + 3600, "2 days, 01:00:00"},
      {-5, "0 days, 00:00:00"}};
  for (const auto& [secs, text] : upTimes) EXPECT_EQ(upTimeText(secs).toStdString(), text) << secs;

  EXPECT_EQ(distanceString(1234.5, true), "1,235 km");
  EXPECT_EQ(distanceString(1234.5, false), "767 mi");
  EXPECT_EQ(distanceString(0.4, true), "0 km");
  EXPECT_EQ(distanceString(1234567.0, true), "1,234,567 km");
}

TEST(StatusTextTest, MidnightCountdownOnlyWhileTheUpdateIsOnAndScheduled) {
  const QDateTime now(QDate(2027, 3, 4), QTime(21, 15, 30), QTimeZone::systemTimeZone());
  EXPECT_EQ(kepTimeText(now, true, true), "02:44:30");
  EXPECT_EQ(kepTimeText(now, false, true), "");
  EXPECT_EQ(kepTimeText(now, true, false), "");
  const QDateTime justBefore(QDate(2027, 3, 4), QTime(23, 59, 59), QTimeZone::systemTimeZone());
  EXPECT_EQ(kepTimeText(justBefore, true, true), "00:00:01");
}

class StatusWindowTest : public ShellTest {};

TEST_F(StatusWindowTest, TheHeartbeatFillsThePreferenceFieldsOnlyWhileTheWindowShows) {
  MainWindow window(shell.get());
  statusHost.window = &window;
  StatusDisplayPort& status = shell->ports.statusDisplay;
  PreferencesWindow* prefs = window.preferences();
  ASSERT_NE(prefs, nullptr);
  fakeElementUpdates.autoUpdate = true;

  // Hidden: the heartbeat's extra work leaves the fields alone.
  status.displayStatus(nullptr, true);
  EXPECT_TRUE(prefs->cpuUsageField()->text().isEmpty());
  EXPECT_TRUE(prefs->upTimeField()->text().isEmpty());

  prefs->show();
  status.displayStatus(nullptr, false);  // before start-up completes: not asked for
  EXPECT_TRUE(prefs->cpuUsageField()->text().isEmpty());
  status.displayStatus(nullptr, true);
  EXPECT_TRUE(prefs->cpuUsageField()->text().endsWith('%'));
  EXPECT_TRUE(prefs->upTimeField()->text().contains("days, "));
  EXPECT_EQ(prefs->autoUpdateKepsField()->text(), "");  // nothing scheduled yet

  // Armed, the midnight update counts down in the same field.
  shell->loop.scheduleMidnightAction();
  status.displayStatus(nullptr, true);
  EXPECT_EQ(prefs->autoUpdateKepsField()->text().size(), 8);
  EXPECT_EQ(prefs->autoUpdateKepsField()->text().count(':'), 2);
  fakeElementUpdates.autoUpdate = false;
  status.displayStatus(nullptr, true);
  EXPECT_EQ(prefs->autoUpdateKepsField()->text(), "");
  prefs->hide();
}

}  // namespace
}  // namespace zm::test
