// The selenar program itself: started offscreen it shows its window, reads the main program's
// station, turns the main program's rotor through the bus, keeps its debug log, and exits 0 on SIGTERM,
// also with a window open and one of its fields being edited.

#include "SelenarTestSupport.h"

#include "platform/bus.h"
#include "platform/defaults.h"
#include "selenar/MoonTracker.h"
#include "selenar/SelenarSettings.h"
#include "selenar/ui/PredictionsWindow.h"
#include "selenar/ui/SelenarController.h"
#include "selenar/ui/SelenarProgram.h"
#include "selenar/ui/SelenarSettingsWindow.h"
#include "selenar/ui/SelenarWindow.h"
#include "platform/program.h"
#include "tests/support/Environment.h"
#include "tests/support/TempHome.h"
#include "tests/support/TerminationSignals.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace zm {
namespace {

namespace k = selenar_keys;

// Runs the real program as a child process and gathers its standard error in err_, one growing
// text that the tests search. The child's life follows the object: it starts in the constructor,
// and the destructor ends it if it still runs.
class Selenar {
 public:
  Selenar() {
    // The environment is copied at this point, so a test must set up its home before it declares a
    // Selenar; a variable changed later does not reach the child.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process_.setProcessEnvironment(env);
    test::withDefaultSignals(process_);
    process_.start(QString::fromStdString(test::programPath("selenar")), {});
  }
  ~Selenar() {
    // A test that left on a failed ASSERT gets here with the child still running. After a
    // successful terminate() there is nothing left to end.
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  // Returns true once the text has been seen, false when the time is over or the child ended
  // without it. The search covers all output so far, so an earlier line is found at once and a
  // line split over two reads is still matched.
  bool waitFor(const QByteArray& text, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (!err_.contains(text) && t.elapsed() < ms && process_.state() != QProcess::NotRunning) {
      // The short wait lets the loop look at the clock and the process state again while the child
      // is silent.
      process_.waitForReadyRead(50);
      err_ += process_.readAllStandardError();
    }
    // Picks up what the child wrote just before it ended, when the loop stopped on the process
    // state.
    err_ += process_.readAllStandardError();
    return err_.contains(text);
  }
  // The signal, then the exit code (-1 when it did not end normally).
  int terminate(int signal = SIGTERM) {
    ::kill(static_cast<pid_t>(process_.processId()), signal);
    // A child that outlasts the ten seconds also gives -1 and is left to the destructor.
    if (!process_.waitForFinished(10000)) return -1;
    // The lines of the shutdown, such as "selenar: quit", are in err() after this read.
    err_ += process_.readAllStandardError();
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
  }
  const QByteArray& err() const { return err_; }

 private:
  QProcess process_;
  QByteArray err_;
};

TEST(SelenarProgram, ShowsItsWindowWithTheMainProgramsStationAndExitsZeroOnSigterm) {
  ZM_REQUIRE_SESSION_BUS();
  test::TempHome home;
  {
    Defaults zelmora(kZelmoraDomain);
    zelmora.setValue(k::kSiteLatitude, 38.9);
    // The main program counts West as positive, so 77.5 here must come out as -77.50 in the log
    // and as -77.5000 in the stored text.
    zelmora.setValue(k::kSiteLongitude, 77.5);
    zelmora.setValue(k::kSiteAltitude, 100.0f);
  }
  Selenar selenar;
  ASSERT_TRUE(selenar.waitFor("selenar: started, version 2.50, window shown")) << selenar.err().constData();
  EXPECT_TRUE(selenar.err().contains("Selenar v2.50 is running on"));
  EXPECT_TRUE(selenar.err().contains("Station latitude:38.90°, longitude:-77.50°, altitude:100.0m"));
  // The folder of the debug log is not made here: without it the log stays on standard error.
  EXPECT_TRUE(selenar.err().contains("debug log not opened"));
  EXPECT_FALSE(QDir(home.file("Documents/LVX_Logs")).exists());
  EXPECT_EQ(selenar.terminate(), 0);
  EXPECT_TRUE(selenar.err().contains("selenar: quit"));

  // Quitting stored the station's texts, East positive.
  Defaults own(kSelenarDomain);
  // Checked after the exit, because the texts are written on the way out: four decimals for the
  // angles, one for the altitude.
  EXPECT_EQ(own.stringForKey(k::kStationLongitude), "-77.5000");
  EXPECT_EQ(own.stringForKey(k::kStationLatitude), "38.9000");
  EXPECT_EQ(own.stringForKey(k::kStationAltitude), "100.0");
}

TEST(SelenarProgram, EachTerminationSignalTakesTheOrderlyQuit) {
  ZM_REQUIRE_SESSION_BUS();
  for (const test::TerminationSignal& signal : test::kTerminationSignals) {
    SCOPED_TRACE(signal.name);
    // A fresh home for each round. Station texts stored by the previous quit would otherwise
    // satisfy the checks below even if this quit stored nothing.
    test::TempHome home;
    {
      Defaults zelmora(kZelmoraDomain);
      zelmora.setValue(k::kSiteLatitude, 12.5);
      zelmora.setValue(k::kSiteLongitude, -3.25);
      zelmora.setValue(k::kSiteAltitude, 40.0f);
    }
    Selenar selenar;
    // A signal sent before this line could reach the child while it is still starting.
    ASSERT_TRUE(selenar.waitFor("window shown")) << selenar.err().constData();
    EXPECT_EQ(selenar.terminate(signal.number), 0);
    EXPECT_TRUE(selenar.err().contains("termination signal received, quitting")) << selenar.err().constData();
    EXPECT_TRUE(selenar.err().contains("selenar: quit"));
    // The quit stored the station, which only the orderly quit does.
    Defaults own(kSelenarDomain);
    EXPECT_EQ(own.stringForKey(k::kStationLatitude), "12.5000");
    EXPECT_EQ(own.stringForKey(k::kStationLongitude), "3.2500");
  }
}

// The program's own run in a child: the window named by ZM_SELENAR_END_WINDOW opened from its menu, the
// field being edited, then the signal ZM_SELENAR_END_SIGNAL to itself.
TEST(SelenarEndChild, RunWithAFieldBeingEdited) {
  // The parent test sets both variables. In a plain run of the test binary they are missing and
  // the test skips itself.
  const char* which = std::getenv("ZM_SELENAR_END_WINDOW");
  const char* signal = std::getenv("ZM_SELENAR_END_SIGNAL");
  if (!which || !signal) GTEST_SKIP() << "runs as a child of SelenarProgram.ATerminationSignal...";
  program::initialiseAfterApplication();
  // Installed before the program runs, because the callback below sends the signal to this very
  // process and its default action would end it at once.
  program::installTerminationHandler();
  const bool settings = std::string(which) == "settings";
  const int rc = runSelenar([&](SelenarController& c) {
    (settings ? c.window()->settingsAction : c.window()->predictionsAction)->trigger();
    // The two windows have different types, and the cast gives the conditional a common one.
    QWidget* window = settings ? static_cast<QWidget*>(c.settingsWindow()) : c.predictionsWindow();
    QLineEdit* field = settings ? c.settingsWindow()->stationLatitudeTextField : c.predictionsWindow()->timeIntervalTextField;
    // QApplication::focusWidget() reports a field of the active window, so the window has to be
    // active before the focus is set and checked.
    ASSERT_TRUE(test::waitUntil([&] { return window->isActiveWindow(); }));
    field->setFocus();
    field->selectAll();
    // With everything selected, insert() replaces the old text instead of adding to it, and it
    // does not emit editingFinished. The edit is therefore still open when the signal arrives.
    field->insert(settings ? "12.5" : "15");  // typed, not yet entered
    ASSERT_EQ(QApplication::focusWidget(), field);
    ::kill(::getpid(), std::atoi(signal));
  });
  EXPECT_EQ(rc, 0);
}

TEST(SelenarProgram, ATerminationSignalWithAFieldBeingEditedTakesTheOrderlyQuit) {
  ZM_REQUIRE_SESSION_BUS();
  struct Case {
    const char* window;
    const char* key;  // what the quit stores
    const char* expected;
    const char* line;  // what the finished edit logged, if anything
  };
  // The edit is taken as the window goes, while the tracker still runs: the station moved, the step stored.
  for (const Case c : {Case{"settings", k::kStationLatitude, "12.5", "Station latitude:12.50°"},
                       Case{"predictions", k::kTimeInterval, "15", nullptr}}) {
    for (const test::TerminationSignal& signal : test::kTerminationSignals) {
      SCOPED_TRACE(std::string(c.window) + " " + signal.name);
      // The child works in this home too, which is how the parent can read what the child's quit
      // stored.
      test::TempHome home;
      const ProcessResult r = test::runSelf("SelenarEndChild.*", {{"ZM_SELENAR_END_WINDOW", c.window},
                                                                   {"ZM_SELENAR_END_SIGNAL", std::to_string(signal.number)}},
                                            30);
      EXPECT_TRUE(r.succeeded()) << r.out.constData() << r.err.constData();
      // A skipped test also exits with 0, so success alone would not show that the child did its
      // work; the OK line does.
      EXPECT_TRUE(r.out.contains("[       OK ] SelenarEndChild.RunWithAFieldBeingEdited")) << r.out.constData();
      EXPECT_TRUE(r.err.contains("termination signal received, quitting")) << r.err.constData();
      EXPECT_TRUE(r.err.contains("selenar: quit")) << r.err.constData();
      Defaults own(kSelenarDomain);
      // The text is stored as typed: "12.5", not the "12.5000" that a station taken from the main
      // program gets.
      EXPECT_EQ(own.stringForKey(c.key), c.expected);
      if (c.line) {
        EXPECT_TRUE(r.err.contains(c.line)) << r.err.constData();
      }
    }
  }
}

TEST(SelenarProgram, WritesItsDebugLogIntoTheLoggersFolderWhenItExists) {
  ZM_REQUIRE_SESSION_BUS();
  test::TempHome home;
  const QString folder = home.file("Documents/LVX_Logs/debug_log_files");
  // The folder must exist before the program starts, since the program does not create it and
  // would stay on standard error.
  ASSERT_TRUE(QDir().mkpath(folder));
  Selenar selenar;
  // Nothing reaches the pipe any more; wait for the file's line instead.
  QString file;
  QElapsedTimer t;
  t.start();
  QByteArray text;
  // The file is read again from its start in each round, so text is replaced, not extended, and a
  // half-written line is complete in a later round.
  while (t.elapsed() < 15000 && !text.contains("window shown")) {
    const QStringList files = QDir(folder).entryList({"* Selenar.txt"}, QDir::Files);
    if (!files.isEmpty()) {
      file = folder + "/" + files.first();
      QFile f(file);
      if (f.open(QIODevice::ReadOnly)) text = f.readAll();
    }
    QThread::msleep(50);
  }
  ASSERT_TRUE(text.contains("window shown")) << text.constData() << selenar.err().constData();
  EXPECT_TRUE(text.contains("Selenar v2.50 is running on"));
  EXPECT_FALSE(selenar.err().contains("window shown"));
  EXPECT_TRUE(QFileInfo(file).fileName().contains(QRegularExpression("^\\d{8}_\\d{6} Selenar\\.txt$")))
      << file.toStdString();
  EXPECT_EQ(selenar.terminate(), 0);
}

TEST(SelenarProgram, TurnsTheMainProgramsRotorToTheMoon) {
  ZM_REQUIRE_SESSION_BUS();
  test::TempHome home;
  // A station under the moon now: the longitude nearest its sub-lunar point, on the equator.
  const double now = static_cast<double>(QDateTime::currentSecsSinceEpoch());
  double longitude = 0;
  // The lowest possible elevation, so that the first longitude above it is taken as the best so
  // far.
  double best = -90;
  // Steps of 15° leave the moon at most 7.5° of longitude away from the best station. Its
  // declination stays below 29°, so the best elevation is far above the 30° asked for below.
  for (double lon = -180; lon < 180; lon += 15) {
    const MoonCalculation c = calculateMoon(preCalcSite(0, lon, 0), now);
    ASSERT_EQ(c.code, 0);
    if (c.record.elevation > best) {
      best = c.record.elevation;
      longitude = lon;
    }
  }
  ASSERT_GT(best, 30);
  {
    Defaults own(kSelenarDomain);
    own.setValue(k::kStationLatitude, "0");
    // The companion's own text is East positive and is not negated on reading, so the longitude
    // from the search goes in unchanged.
    own.setValue(k::kStationLongitude, QString::number(longitude));
    own.setValue(k::kStationAltitude, "0");
    // Without a stored value the rotor switch stays off and no rotation would be sent.
    own.setValue(k::kRotorEnabled, true);
    own.setValue(k::kDebug, true);
  }
  test::ZelmoraStandIn zelmora("2.50");
  ASSERT_TRUE(zelmora.ready()) << zelmora.output();
  // Atomic because the observer may run on another thread than the one waiting for the count.
  std::atomic<int> count{0};
  QVariantMap last;
  const int token = bus::addObserver(kSelenarRotateNotification, [&](const QString&, const QString&, const QVariantMap& info) {
    last = info;
    ++count;
  });
  ASSERT_GT(token, 0);

  Selenar selenar;
  ASSERT_TRUE(selenar.waitFor("window shown")) << selenar.err().constData();
  EXPECT_TRUE(test::waitUntil([&] { return count.load() >= 2; }, 10000));  // one a second
  bus::removeObserver(token);
  EXPECT_EQ(selenar.terminate(), 0);
  ASSERT_GE(count.load(), 2) << selenar.err().constData();
  EXPECT_TRUE(selenar.err().contains("openCLoseRotor:Open"));
  EXPECT_TRUE(selenar.err().contains("sendRotationToZelmora:azimuth:"));
  const double elevation = last.value("elevation").toDouble();
  // The reference is for the time taken before the start. The moon crosses the sky by about 1° in
  // four minutes, so the tolerance covers the run time of the test.
  EXPECT_NEAR(elevation, calculateMoon(preCalcSite(0, longitude, 0), now).record.elevation, 1.0);
  // Kilometres. The closest moon is about 356,400 from the earth's centre; even less an earth
  // radius of 6,378 for a station right below it, that stays above the limit.
  EXPECT_GT(last.value("range").toDouble(), 350000);
}

}  // namespace
}  // namespace zm
