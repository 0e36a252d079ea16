// The companion's controller with its real windows (offscreen): start-up from the settings, the
// station fields, the calculation interval and the predictions window's actions.

#include "SelenarTestSupport.h"

#include "platform/defaults.h"
#include "platform/dispatch/VirtualScheduler.h"
#include "selenar/SelenarSettings.h"
#include "selenar/ui/PredictionsWindow.h"
#include "selenar/ui/SelenarController.h"
#include "selenar/ui/SelenarSettingsWindow.h"
#include "selenar/ui/SelenarWindow.h"
#include "tests/support/AccessibleToggle.h"
#include "foundation/FileHelpers.h"
#include "platform/paths.h"
#include "tests/support/EventWaits.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SelfProcess.h"
#include "tests/support/TempHome.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>

namespace zm {
namespace {

namespace k = selenar_keys;

// Puts the companion's controller on a virtual clock inside a temporary home, so timed work moves
// only when a test moves it. A typical test writes stored settings, launches the controller,
// changes a widget, calls the matching handler by hand, then compares the tracker, the windows and
// the stored values. The scheduler, the save panel responder and the file opener are shared by the
// whole process, so they are set for a test and taken away after it. The last tests cover the
// display window alone and a failing save, which runs in a child process.
class SelenarControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { setScheduler(&clock_); }
  // The responders may hold references to locals of a test body that has already returned, so they
  // go first. Queued main-queue work is then pumped while the virtual clock is still installed,
  // and the scheduler pointer is cleared before clock_ is destroyed, or it would dangle.
  void TearDown() override {
    SelenarController::setSavePanelResponder({});
    SelenarController::setFileOpener({});
    mainQueue().pump();
    setScheduler(nullptr);
  }
  // Runs the start-up and then whatever is due at the current virtual time without advancing it,
  // so callers see the first calculation's results but no later ticks.
  std::unique_ptr<SelenarController> launch() {
    auto c = std::make_unique<SelenarController>(SelenarController::Options{false});
    c->applicationDidFinishLaunching();
    clock_.runDue();
    return c;
  }
  test::TempHome home_;
  VirtualScheduler clock_;
};

TEST_F(SelenarControllerTest, StartUpTakesTheStationFromTheMainProgramAndSavesItAtQuit) {
  {
    // The inner block ends both stores before launch() builds the controller. The main program's
    // longitude has the opposite sign to the companion's: 77.5 stored here must show as -77.5000
    // below.
    Defaults zelmora(kZelmoraDomain);
    zelmora.setValue(k::kSiteLatitude, 38.9);
    zelmora.setValue(k::kSiteLongitude, 77.5);
    zelmora.setValue(k::kSiteAltitude, 100.0f);
    Defaults own(kSelenarDomain);
    own.setValue(k::kCalcInterval, "0");
  }
  test::LogCapture log;
  auto c = launch();
  SelenarSettingsWindow* s = c->settingsWindow();
  EXPECT_EQ(s->stationLongitudeTextField->text(), "-77.5000");
  EXPECT_EQ(s->stationLatitudeTextField->text(), "38.9000");
  EXPECT_EQ(s->stationAltitudeMetersTextField->text(), "100.0");
  // Worked from the shown position: (-77.5 + 180) / 20 gives field F with 2.5 degrees left, so
  // square 1 and subsquare g. (38.9 + 90) / 10 gives M, square 8 and subsquare v.
  EXPECT_EQ(s->stationGridSquareTextField->text(), "FM18gv");
  EXPECT_DOUBLE_EQ(c->tracker().site().siteLongDegs, -77.5);
  EXPECT_TRUE(log.contains("Selenar v"));
  EXPECT_TRUE(log.contains("Station latitude:38.90°, longitude:-77.50°, altitude:100.0m"));
  // calc_interval 0 runs the loop every second; the rotor switch stays off without its key.
  EXPECT_EQ(c->tracker().calcSeconds(), 1);
  EXPECT_EQ(s->calcSecondsTextBox->text(), "1");
  EXPECT_FALSE(s->rotorEnabledCheckBox->isChecked());
  EXPECT_FALSE(c->tracker().rotorEnabled());
  // The first calculation came at once and is shown.
  EXPECT_FALSE(c->window()->zenith->text().isEmpty());

  s->stationLongitudeTextField->setText("13.4");
  // setText() does not emit editingFinished, so the handler is called directly. Only the longitude
  // part of the grid square moves: (13.4 + 180) / 20 gives J, while latitude 38.9 keeps M.
  c->lonEntered();
  EXPECT_EQ(s->stationGridSquareTextField->text().left(2), "JM");
  EXPECT_DOUBLE_EQ(c->tracker().site().siteLongDegs, 13.4);
  c->applicationWillTerminate();
  Defaults own(kSelenarDomain);
  EXPECT_EQ(own.stringForKey(k::kStationLongitude), "13.4");
  // The latitude was never edited here, yet the quit stores it under the companion's own key in
  // its displayed form. The longitude is stored as typed.
  EXPECT_EQ(own.stringForKey(k::kStationLatitude), "38.9000");
  EXPECT_EQ(own.stringForKey(k::kStationAltitude), "100.0");
}

TEST_F(SelenarControllerTest, AControllerGoneWithoutItsEndReachesNothingFromItsWindowsFocusedFields) {
  // Destroyed while a window shows and one of its fields is being edited: the window, destroyed after
  // the tracker, gives up the focus into nothing.
  for (bool settings : {true, false}) {
    SCOPED_TRACE(settings ? "settings" : "predictions");
    test::LogCapture log;
    auto c = launch();
    settings ? c->settingsActivate() : c->predictWin_activate();
    QWidget* window = settings ? static_cast<QWidget*>(c->settingsWindow()) : c->predictionsWindow();
    QLineEdit* field = settings ? c->settingsWindow()->stationLatitudeTextField : c->predictionsWindow()->timeIntervalTextField;
    // Keyboard focus is only real in an active window; without this wait focusWidget() could still
    // be null at the assertion below.
    ASSERT_TRUE(test::waitUntil([&] { return window->isActiveWindow(); }));
    field->setFocus();
    // With everything selected, insert() replaces the old text, so the field holds exactly 33 and
    // the value searched for in the log is known.
    field->selectAll();
    field->insert("33");
    // If the field did not truly hold the focus, destroying the window would cause no focus loss
    // and the checks after it would prove nothing.
    ASSERT_EQ(QApplication::focusWidget(), field);
    c.reset();
    EXPECT_FALSE(log.contains("Station latitude:33.00")) << "the edit reached the gone tracker";
    Defaults own(kSelenarDomain);
    EXPECT_FALSE(own.contains(k::kTimeInterval));
  }
}

TEST_F(SelenarControllerTest, StoredSwitchesAreRestored) {
  {
    Defaults own(kSelenarDomain);
    own.setValue(k::kRotorEnabled, true);
    own.setValue(k::kDebug, true);
    own.setValue(k::kTimeBase, "Local");
    own.setValue(k::kTimeInterval, "15");
  }
  test::LogCapture log;
  auto c = launch();
  EXPECT_TRUE(c->settingsWindow()->rotorEnabledCheckBox->isChecked());
  EXPECT_TRUE(c->tracker().rotorEnabled());
  EXPECT_EQ(log.count("openCLoseRotor:Open"), 1) << "showing the stored state opens nothing again";
  EXPECT_TRUE(c->settingsWindow()->debugEnabledCheckBox->isChecked());
  EXPECT_EQ(c->predictionsWindow()->timeBasePopup->currentText(), "Local");
  EXPECT_FALSE(c->predictions().utc());
  EXPECT_EQ(c->predictions().intervalMinutes(), 15);

  c->settingsWindow()->rotorEnabledCheckBox->setChecked(false);
  c->openCloseRotor();
  EXPECT_TRUE(log.contains("openCLoseRotor:Close"));
  EXPECT_FALSE(c->tracker().rotorEnabled());
  // The fallback is true, so a missing key would fail here; only a stored false passes.
  EXPECT_FALSE(Defaults(kSelenarDomain).boolForKey(k::kRotorEnabled, true));
}

// The settings window's boxes act on their state, whatever changed it: here the accessibility toggle,
// which never clicks. A stored state shown at start-up runs no action of its own.
TEST_F(SelenarControllerTest, TheSwitchesActOnTheAccessibilityToggle) {
  test::LogCapture log;
  auto c = launch();
  EXPECT_FALSE(log.contains("openCLoseRotor:"));
  SelenarSettingsWindow* s = c->settingsWindow();
  const struct {
    QCheckBox* box;
    const char* key;
  } rows[] = {{s->rotorEnabledCheckBox, k::kRotorEnabled},
              {s->debugEnabledCheckBox, k::kDebug},
              {s->darkWindowsCheckBox, k::kDarkWindows}};
  for (const auto& row : rows) {
    for (const bool on : {true, false}) {
      // Each box starts unchecked, so the first toggle must turn it on and the second off again.
      ASSERT_TRUE(test::accessibleToggle(row.box)) << row.key;
      EXPECT_EQ(row.box->isChecked(), on) << row.key;
      // The fallback is the opposite of the expected value, so the check passes only when the
      // toggle really wrote the key.
      EXPECT_EQ(Defaults(kSelenarDomain).boolForKey(row.key, !on), on) << row.key;
    }
  }
  // One full cycle of the rotor box opens the rotor once, and the tracker must end with it
  // disabled.
  EXPECT_EQ(log.count("openCLoseRotor:Open"), 1);
  EXPECT_FALSE(c->tracker().rotorEnabled());
}

TEST_F(SelenarControllerTest, CalculationIntervalFieldKeepsAtLeastOneSecond) {
  auto c = launch();
  QLineEdit* field = c->settingsWindow()->calcSecondsTextBox;
  // The beep column is a running total: 0 is raised to 1 with a beep, 5 is accepted and leaves the
  // total at 1, and -2 is raised to 1 with the second beep. The corrected text, not the typed one,
  // is shown and stored.
  for (const auto& [typed, seconds, shows, beeps] :
       {std::tuple{"0", 1, "1", 1}, std::tuple{"5", 5, "5", 1}, std::tuple{"-2", 1, "1", 2}}) {
    field->setText(typed);
    c->calcSecondsTextBoxChanged();
    EXPECT_EQ(c->tracker().calcSeconds(), seconds) << typed;
    EXPECT_EQ(field->text(), shows) << typed;
    EXPECT_EQ(c->beepCount(), beeps) << typed;
    EXPECT_EQ(Defaults(kSelenarDomain).stringForKey(k::kCalcInterval), shows);
  }
}

TEST_F(SelenarControllerTest, PredictionsStepIsKeptFromOneToSixty) {
  auto c = launch();
  PredictionsWindow* pw = c->predictionsWindow();
  // Beeps accumulate here too: 0 becomes 1 and 75 becomes 60, one beep each, while the bounds 60
  // and 1 are accepted silently and leave the total at 2.
  for (const auto& [typed, minutes, beeps] :
       {std::tuple{"0", 1, 1}, std::tuple{"75", 60, 2}, std::tuple{"60", 60, 2}, std::tuple{"1", 1, 2}}) {
    pw->timeIntervalTextField->setText(typed);
    c->predictWin_prefsChanged();
    EXPECT_EQ(c->predictions().intervalMinutes(), minutes) << typed;
    EXPECT_EQ(pw->timeIntervalTextField->text(), QString::number(minutes)) << typed;
    EXPECT_EQ(c->beepCount(), beeps) << typed;
  }
  pw->timeBasePopup->setCurrentText("Local");
  c->predictWin_prefsChanged();
  EXPECT_FALSE(c->predictions().utc());
  EXPECT_EQ(Defaults(kSelenarDomain).stringForKey(k::kTimeBase), "Local");
}

TEST_F(SelenarControllerTest, CalculateStartsARunStopEndsItAndOpensTheFile) {
  auto c = launch();
  PredictionsWindow* pw = c->predictionsWindow();
  QTemporaryDir dir;
  const QString path = dir.filePath("Moon Predictions.txt");
  int panels = 0;
  // Answers the save panel with a fixed path and counts the requests, which later shows whether a
  // refused start asked for a file.
  SelenarController::setSavePanelResponder([&] {
    ++panels;
    return path;
  });
  QStringList opened;
  SelenarController::setFileOpener([&](const QString& p) { opened << p; });

  // Stop without a run only hides the window.
  c->predictWin_activate();
  EXPECT_TRUE(pw->isVisible());
  c->predictWin_stop();
  EXPECT_FALSE(pw->isVisible());
  EXPECT_TRUE(opened.isEmpty());

  c->predictWin_activate();
  // A fixed start time makes the run's dates exact, both for the loop date and for the picker.
  c->setPredictionsClock(QDateTime::fromSecsSinceEpoch(1798761600, QTimeZone::utc()));
  EXPECT_EQ(pw->predictWin_satellite->text(), "UTC");
  c->predictWin_calculate();
  EXPECT_TRUE(c->predictions().isRunning());
  EXPECT_TRUE(pw->pWin_calculateButton->isHidden());
  EXPECT_DOUBLE_EQ(c->predictions().loopDate(), 1798761600.0);
  // No interval is stored, so the default ten-minute step applies: 3 x 10 x 60 = 1800 seconds past
  // the start.
  clock_.advance(0.25);  // three steps of ten minutes; the picker follows
  EXPECT_EQ(pw->predictWin_date->dateTime().toSecsSinceEpoch(), 1798761600 + 1800);

  c->predictWin_calculate();  // during a run: only a beep
  EXPECT_EQ(c->beepCount(), 1);
  // Still one, so the second call was turned away before it asked for a file.
  EXPECT_EQ(panels, 1);

  c->predictWin_stop();
  EXPECT_FALSE(c->predictions().isRunning());
  // Comparing the whole list also proves that the file was opened just once.
  EXPECT_EQ(opened, QStringList{path});
  EXPECT_FALSE(pw->isVisible());
  QFile f(path);
  // The file must already be readable with its header on disk when the stop returns, since that is
  // when it is opened for the user.
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().startsWith("time                 elevation azimuth\n\n"));

  // A cancelled panel changes nothing.
  SelenarController::setSavePanelResponder([] { return QString(); });
  c->predictWin_activate();
  // The empty path stands for a cancelled panel: no run starts and the calculate button stays
  // available.
  c->predictWin_calculate();
  EXPECT_FALSE(c->predictions().isRunning());
  EXPECT_FALSE(pw->pWin_calculateButton->isHidden());
}

TEST(SelenarWindowDisplay, FieldsArrowColourAndSlider) {
  SelenarWindow w;
  // The values are latitude, longitude, elevation, azimuth and distance in that order. Each is
  // rounded for display, so 123.456 shows as 123.46 and 384400.04 as 384400.0, while the slider
  // takes whole degrees.
  w.displayMoonRec({-12.345, 200.5, 0.0, 123.456, 384400.04}, true);
  EXPECT_EQ(w.latitude->text(), "-12.35 °");
  EXPECT_EQ(w.longitude->text(), "200.50 °");
  EXPECT_EQ(w.zenith->text(), "0.00 ° ↑");
  EXPECT_EQ(w.azimuth->text(), "123.46 °");
  EXPECT_EQ(w.distance->text(), "384400.0");
  EXPECT_EQ(w.bearingSlider->value(), 123);
  // Taken before the next call, which repaints the same field in red.
  const QColor green = w.zenith->palette().color(QPalette::Text);  // exactly 0 counts as up
  w.displayMoonRec({0, 0, -0.01, 0, 0}, false);
  EXPECT_EQ(w.zenith->text(), "-0.01 ° ↓");
  EXPECT_EQ(w.zenith->palette().color(QPalette::Text), QColor(Qt::red));
  EXPECT_NE(green, QColor(Qt::red));
  w.showBulb(Bulb::Yellow);
  EXPECT_EQ(w.shownBulb(), Bulb::Yellow);
}

// The companion's settings under a file-size limit (in a child, so the runner is never limited): the
// quit's save fails as a whole, the old file stays byte for byte, and the operator is told once.
TEST_F(SelenarControllerTest, SettingsUnderFileSizeLimitChild) {
  if (!std::getenv("ZM_SELENAR_LIMIT_CHILD")) GTEST_SKIP() << "runs as a child";
  const QString path = paths::settingsFile(kSelenarDomain);
  {
    Defaults own(kSelenarDomain);
    // Sixty entries hold 880 characters of keys and values alone, which puts the file above the
    // 700-byte limit set later. A smaller file could be rewritten within the limit and nothing
    // would fail.
    for (int i = 0; i < 60; ++i) own.setValue(QStringLiteral("kept_%1").arg(i), QStringLiteral("value %1").arg(i));
    ASSERT_TRUE(own.sync());
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();
  ASSERT_GT(before.size(), 700);
  std::vector<QString> notes;
  setUserNotifier([&notes](const QString& title, const QString& body, QString*) {
    notes.push_back(title + "|" + body);
    return true;
  });
  auto c = launch();
  // By default SIGXFSZ ends the process; when it is ignored, the write fails with an error the
  // program can handle.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Only the soft limit drops. The hard limit is kept so that the process may raise the soft one
  // again further down.
  const rlimit small{700, saved.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  test::LogCapture log;
  c->settingsWindow()->stationLongitudeTextField->setText("13.4");
  c->lonEntered();
  c->applicationWillTerminate();
  // The second quit fails and logs again, hence two log lines, but must not notify the operator
  // again.
  c->applicationWillTerminate();
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), before);
  file.close();
  EXPECT_EQ(log.count("writeSettingsFile:Error writing " + path.toStdString() +
                      ", the previous file is kept: write failed: File too large (27)"),
            2);
  EXPECT_EQ(std::count_if(notes.begin(), notes.end(), [](const QString& n) { return n.startsWith("File Not Saved|"); }), 1);
  // The limit is lifted before the controller is destroyed, so the pending settings can still be
  // written. The notifier is removed after that because it refers to the local notes.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  c.reset();
  setUserNotifier({});
  // The next start reads every key, and what the quit could not write went out once there was room.
  Defaults own(kSelenarDomain);
  // kept_59 is the last entry written in the setup, so reading it back shows the original entries
  // survived along with the new longitude.
  EXPECT_EQ(own.stringForKey("kept_59"), "value 59");
  EXPECT_EQ(own.stringForKey(k::kStationLongitude), "13.4");
}

TEST(SelenarSettingsFile, UnderFileSizeLimitTheOldFileStaysAndTheOperatorIsToldOnce) {
  const ProcessResult r = test::runSelf("SelenarControllerTest.SettingsUnderFileSizeLimitChild",
                                        {{"ZM_SELENAR_LIMIT_CHILD", "1"}}, 60);
  EXPECT_TRUE(r.succeeded()) << r.out.toStdString() << r.err.right(3000).toStdString();
  // A skipped test also exits successfully, so the exit status alone is not enough; this line
  // shows that the child really ran the test and passed it.
  EXPECT_TRUE(r.out.contains("[  PASSED  ] 1 test")) << r.out.toStdString();
}

}  // namespace
}  // namespace zm
