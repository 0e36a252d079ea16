// The program itself: a start in an empty home makes its folders and its debug log, loads the
// catalogue and selects the saved main satellite; a quit saves the settings, which the next start
// reads back; a termination signal ends an open alert without taking an answer from it.

#include "platform/account.h"
#include "tests/support/Environment.h"
#include "tests/support/SilentBusPeer.h"
#include "tests/support/TempHome.h"
#include "tests/support/TerminationSignals.h"
#include "tests/support/UdpReceiver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>

namespace {

bool waitFor(QProcess& p, const QByteArray& text, int ms, QByteArray* all) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    p.waitForReadyRead(50);
    all->append(p.readAllStandardError());
    if (all->contains(text)) return true;
    if (p.state() == QProcess::NotRunning) break;
  }
  return all->contains(text);
}

QString settingsFile() { return QDir::homePath() + "/.config/brambleworks/com.brambleworks.Zelmora.conf"; }

// Everything the runs under this home wrote to their debug logs.
QByteArray debugLogText(const zm::test::TempHome& home) {
  const QString logs = home.file(".local/state/brambleworks/Zelmora/debug_log_files");
  QByteArray all;
  for (const QString& f : QDir(logs).entryList(QDir::Files)) {
    QFile file(logs + "/" + f);
    if (file.open(QIODevice::ReadOnly)) all += file.readAll();
  }
  return all;
}

// Starts zelmora offscreen with the given arguments; false (and a failure) when it does not start.
bool startZelmora(QProcess& p, const QStringList& args) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  p.setProcessEnvironment(env);
  zm::test::withDefaultSignals(p);
  p.start(QString::fromStdString(zm::test::programPath("zelmora")), args);
  // Without a process there is nobody to signal (kill(0) would end the test runner's whole group).
  if (p.waitForStarted(5000) && p.processId() > 0) return true;
  ADD_FAILURE() << "zelmora did not start: " << zm::test::programPath("zelmora");
  return false;
}

// Waits until the debug log shows the alert, then lets its loop run a moment.
bool alertShown(const zm::test::TempHome& home, const QByteArray& alert) {
  QElapsedTimer t;
  t.start();
  while (!debugLogText(home).contains("alert:" + alert) && t.elapsed() < 15000) QThread::msleep(50);
  QThread::msleep(200);
  return debugLogText(home).contains("alert:" + alert);
}

// Starts zelmora, waits for its window, lets it run a little and ends it with SIGTERM. Its reports go to
// a free port of this test's, named in its settings.
QByteArray runOnce(int runMs, std::string* datagrams = nullptr) {
  zm::test::UdpReceiver receiver;
  {
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.setValue("udp_report_port", receiver.port());
    s.setValue("broadcast_ip_address", "127.255.255.255");  // on this machine only
  }
  QProcess p;
  if (!startZelmora(p, {})) return {};
  QByteArray console;
  EXPECT_TRUE(waitFor(p, "window shown", 15000, &console)) << console.constData();
  QThread::msleep(static_cast<unsigned long>(runMs));
  if (datagrams) {
    for (const std::string& d : receiver.receiveAll(200)) *datagrams += d + "\n";
  }
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  EXPECT_TRUE(p.waitForFinished(15000));
  EXPECT_EQ(p.exitCode(), 0);
  console.append(p.readAllStandardError());
  return console;
}

const char* kElements =
    "ISS (ZARYA)\n"
    "1 25544U 98067A   22053.88147859  .00006978  00000-0  13056-3 0  9990\n"
    "2 25544  51.6424 191.2338 0005557 138.9082 345.4591 15.49770484327294\n"
    "AO-91\n"
    "1 43017U 17073E   22053.56944479  .00001120  00000-0  90934-4 0  9991\n"
    "2 43017  97.6615  14.8787 0224007 282.2938  75.3252 14.81535094230107\n";

// Waits up to 15 s for a started program to own its bus name.
void waitForTheBusName(QDBusConnection& bus) {
  QElapsedTimer t;
  t.start();
  while (!bus.interface()->isServiceRegistered("com.brambleworks.Zelmora").value() && t.elapsed() < 15000)
    QThread::msleep(1);
}

// A read of the program's version property, the call a peer makes to see that it answers.
QDBusMessage versionRead() {
  QDBusMessage get = QDBusMessage::createMethodCall("com.brambleworks.Zelmora", "/com/brambleworks/App",
                                                    "org.freedesktop.DBus.Properties", "Get");
  get << QStringLiteral("com.brambleworks.App") << QStringLiteral("Version");
  return get;
}

}  // namespace

TEST(ZelmoraProgram, StartsInAnEmptyHomeAndKeepsItsSettingsAcrossARestart) {
  ZM_REQUIRE_SESSION_BUS();
  zm::test::TempHome home;
  const QString config = home.path() + "/.config/brambleworks";
  QDir().mkpath(config);
  {
    QFile keps(config + "/com.brambleworks.Zelmora.Kepler.dat");
    ASSERT_TRUE(keps.open(QIODevice::WriteOnly));
    keps.write(kElements);
  }
  {
    QSettings s(config + "/com.brambleworks.Zelmora.conf", QSettings::IniFormat);
    s.setValue("main_sat_name", "AO-91");
    s.setValue("broadcast_ip_address", "127.255.255.255");
  }

  std::string datagrams;
  const QByteArray console = runOnce(1500, &datagrams);
  EXPECT_TRUE(console.contains("debug log: ")) << console.constData();

  // The folders.
  for (const char* folder :
       {".local/share/brambleworks/Zelmora/data_files", ".local/state/brambleworks/Zelmora/debug_log_files",
        "Documents/Zelmora_Files/scripts", "Documents/Zelmora_Files/log_files", "Documents/Zelmora_Files/snap_shots",
        ".cache/com.brambleworks.Lorvex/Cached QRZ XML", ".cache/com.brambleworks.Lorvex/Cached Data"})
    EXPECT_TRUE(QDir(home.file(folder)).exists()) << folder;

  // One debug log, named by the start time, holding what went to standard error.
  QDir logs(home.file(".local/state/brambleworks/Zelmora/debug_log_files"));
  const QStringList files = logs.entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1) << files.join(",").toStdString();
  EXPECT_TRUE(QRegularExpression("^\\d{8}_\\d{6}\\.txt$").match(files[0]).hasMatch()) << files[0].toStdString();
  QFile log(logs.filePath(files[0]));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray text = log.readAll();
  EXPECT_TRUE(text.contains("stderr redirected to " + logs.filePath(files[0]).toUtf8()));
  EXPECT_TRUE(text.contains("applicationDidFinishLaunching:v2.50 N0CALL on "));
  EXPECT_TRUE(text.contains("applicationDidFinishLaunching:main sat: AO-91"));
  EXPECT_TRUE(text.contains("applicationDidFinishLaunching:Track List on: NO"));
  EXPECT_TRUE(text.contains("applicationShouldTerminate"));
  EXPECT_TRUE(text.contains("Uptime: 0 days, 00:00:0"));
  EXPECT_FALSE(console.contains("applicationDidFinishLaunching")) << "standard error went to the log";
  // Every line starts with its time, Qt's own messages among them.
  const QRegularExpression stamped("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} zelmora\\[\\d+\\] ");
  for (const QByteArray& line : text.split('\n')) {
    if (!line.isEmpty()) {
      EXPECT_TRUE(stamped.match(QString::fromUtf8(line)).hasMatch()) << line.constData();
    }
  }

  // One administrator test for the report and the stable links, whose folder (no runtime folder here)
  // was made private at start instead of being missing at every start.
  EXPECT_TRUE(text.contains(QByteArray("User is admin: ") + (zm::hasAdminPrivileges() ? "YES" : "NO")));
  EXPECT_FALSE(text.contains("no such folder")) << text.constData();
  const QFileInfo links(home.file("tmp"));
  EXPECT_TRUE(links.isDir() && !links.isSymLink());
  EXPECT_EQ(links.permissions() & (QFile::WriteGroup | QFile::WriteOther | QFile::ReadOther), 0);

  // The new main satellite was reported to the network.
  EXPECT_NE(datagrams.find("[New Satellite Status Report:SatName:AO-91 channelName:"), std::string::npos)
      << datagrams;

  // Saved at quit, read again at the next start.
  {
    QSettings s(config + "/com.brambleworks.Zelmora.conf", QSettings::IniFormat);
    EXPECT_EQ(s.value("userCallSign").toString(), "N0CALL");
    EXPECT_EQ(s.value("main_sat_name").toString(), "AO-91");
    s.setValue("userCallSign", "g4xyz");
    s.setValue("site_latitude", 51.5);
  }
  QThread::msleep(1100);  // the next log file gets its own name
  runOnce(300);
  const QStringList after = logs.entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(after.size(), 2);
  QFile second(logs.filePath(after[1]));
  ASSERT_TRUE(second.open(QIODevice::ReadOnly));
  const QByteArray secondText = second.readAll();
  EXPECT_TRUE(secondText.contains("applicationDidFinishLaunching:v2.50 G4XYZ on "));
  QSettings s(config + "/com.brambleworks.Zelmora.conf", QSettings::IniFormat);
  EXPECT_EQ(s.value("userCallSign").toString(), "g4xyz");
  EXPECT_DOUBLE_EQ(s.value("site_latitude").toDouble(), 51.5);
}

TEST(ZelmoraProgram, EachTerminationSignalTakesTheOrderlyQuit) {
  // A closed terminal or an ended session (SIGHUP) quits as a stop request does: the settings are
  // saved and the shut-down runs before the process ends.
  ZM_REQUIRE_SESSION_BUS();
  for (const zm::test::TerminationSignal& signal : zm::test::kTerminationSignals) {
    SCOPED_TRACE(signal.name);
    zm::test::TempHome home;
    QDir().mkpath(QFileInfo(settingsFile()).path());
    {
      QSettings s(settingsFile(), QSettings::IniFormat);
      s.setValue("broadcast_ip_address", "127.255.255.255");
      s.setValue("check_for_updates", false);
    }
    QProcess p;
    ASSERT_TRUE(startZelmora(p, {}));
    QByteArray console;
    ASSERT_TRUE(waitFor(p, "window shown", 30000, &console)) << console.constData();
    ::kill(static_cast<pid_t>(p.processId()), signal.number);
    const bool ended = p.waitForFinished(40000);
    if (!ended) p.kill();
    ASSERT_TRUE(ended);
    console.append(p.readAllStandardError());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(console.contains("zelmora: quit")) << console.constData();
    const QByteArray log = debugLogText(home);
    for (const char* line : {"termination signal received, quitting", "applicationShouldTerminate", "shutDown",
                             "applicationWillTerminate", "Uptime: "})
      EXPECT_TRUE(log.contains(line)) << line;
    // Saved at quit: the station's call sign was never stored before.
    EXPECT_EQ(QSettings(settingsFile(), QSettings::IniFormat).value("userCallSign").toString(), "N0CALL");
  }
}

TEST(ZelmoraProgram, ATerminationSignalEndsAnOpenAlertWithoutItsAnswerAndThenTheProgram) {
  // The launch flag's alert offers to empty the Track List; the signal must neither wait for an
  // answer nor take it as "Empty Track List".
  ZM_REQUIRE_SESSION_BUS();
  zm::test::TempHome home;
  QDir().mkpath(QFileInfo(settingsFile()).path());
  {
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.setValue("trackList_array_01", QStringList{"AO-91", "ISS"});
  }
  QProcess p;
  ASSERT_TRUE(startZelmora(p, {"--empty-track-list"}));
  ASSERT_TRUE(alertShown(home, "Are you sure you want to empty the Track List ?")) << debugLogText(home).constData();
  QElapsedTimer t;
  t.start();
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_EQ(p.exitCode(), 0);
  const QByteArray text = debugLogText(home);
  EXPECT_TRUE(text.contains("termination signal received, quitting")) << text.constData();
  EXPECT_TRUE(text.contains("alert:ended without an answer:Are you sure you want to empty the Track List ?"));
  QSettings s(settingsFile(), QSettings::IniFormat);
  EXPECT_EQ(s.value("trackList_array_01").toStringList(), (QStringList{"AO-91", "ISS"}));
}

TEST(ZelmoraProgram, OneTerminationSignalDuringAStartUpAlertEndsTheProgram) {
  // A rotor server stored at an address that cannot be used, and an element file without a single
  // element set: each shows an alert while the program starts, and one signal must end the run
  // within the exit bound, whether or not the alert kept an event loop of its own.
  ZM_REQUIRE_SESSION_BUS();
  const struct {
    const char* alert;
    void (*prepare)(const QString& config);
  } cases[] = {
      {"Open rotctld port error",
       [](const QString& config) {
         QSettings s(config + "/com.brambleworks.Zelmora.conf", QSettings::IniFormat);
         s.setValue("rotor_name", "Rotor server (rotctld)");
         s.setValue("rotctl_url", "127.0.0.1:0");
         s.setValue("rotor_enabled", true);
       }},
      {"There are no keplerian elements loaded",
       [](const QString& config) {
         QFile keps(config + "/com.brambleworks.Zelmora.Kepler.dat");
         if (keps.open(QIODevice::WriteOnly)) keps.write("no element set here\n");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alert);
    zm::test::TempHome home;
    const QString config = home.path() + "/.config/brambleworks";
    QDir().mkpath(config);
    c.prepare(config);
    {
      QSettings s(config + "/com.brambleworks.Zelmora.conf", QSettings::IniFormat);
      s.setValue("broadcast_ip_address", "127.255.255.255");
    }
    QProcess p;
    ASSERT_TRUE(startZelmora(p, {}));
    ASSERT_TRUE(alertShown(home, c.alert)) << debugLogText(home).constData();
    QElapsedTimer t;
    t.start();
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    const bool ended = p.waitForFinished(40000);
    if (!ended) p.kill();
    ASSERT_TRUE(ended) << "still running after one termination signal";
    EXPECT_LT(t.elapsed(), 30000) << "the exit bound";
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(debugLogText(home).contains("applicationWillTerminate")) << debugLogText(home).constData();
  }
}

TEST(ZelmoraProgram, AFreshAccountGetsItsOwnElementFile) {
  // Nothing at all under the home: the settings folder is made before the catalogue writes the
  // operator's copy of the shipped elements into it.
  ZM_REQUIRE_SESSION_BUS();
  zm::test::TempHome home;
  runOnce(300);
  const QString keps = home.path() + "/.config/brambleworks/com.brambleworks.Zelmora.Kepler.dat";
  QFile file(keps);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << keps.toStdString();
  EXPECT_TRUE(file.readAll().contains("\n1 25544U")) << "the shipped catalogue holds the ISS";
  QDir logs(home.file(".local/state/brambleworks/Zelmora/debug_log_files"));
  const QStringList files = logs.entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  QFile log(logs.filePath(files[0]));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_FALSE(log.readAll().contains("writeKepsFile: Error"));
}

TEST(ZelmoraProgram, TheBusAnswersWhileTheProgramStarts) {
  // A first start with a stored screenshot password to move into a keyring that sits on its unlock
  // prompt: the start goes on in steps from the event loop, and the program's bus interface answers
  // between them, long before the window shows.
  ZM_REQUIRE_SESSION_BUS();
  zm::test::TempHome home;
  zm::test::SilentBusPeer keyring("zm-test-start-keyring", "/org/freedesktop/secrets", "org.freedesktop.secrets");
  if (!keyring.ok()) GTEST_SKIP() << "a Secret Service is already on this bus";
  const QString config = home.path() + "/.config/brambleworks";
  QDir().mkpath(config);
  {
    QSettings s(config + "/com.brambleworks.Zelmora.conf", QSettings::IniFormat);
    s.setValue("broadcast_ip_address", "127.255.255.255");
    s.setValue("gateway_screenshot_password", "old-plain-pw");
    s.setValue("gateway_screenshot_enabled", true);
    s.setValue("check_for_updates", false);
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  QProcess p;
  ASSERT_TRUE(startZelmora(p, {}));
  QElapsedTimer t;
  t.start();
  waitForTheBusName(bus);
  // One call after the other. The window line goes to standard error before the program serves the
  // bus when the start holds the main thread, so an answer read with no such line behind it was given
  // while the program was still starting.
  QByteArray console;
  int answeredWhileStarting = 0;
  qint64 longest = 0;
  while (!console.contains("window shown") && p.state() == QProcess::Running && t.elapsed() < 30000) {
    QElapsedTimer took;
    took.start();
    const QDBusMessage reply = bus.call(versionRead(), QDBus::Block, 10000);
    longest = std::max(longest, took.elapsed());
    p.waitForReadyRead(0);
    console.append(p.readAllStandardError());
    if (reply.type() == QDBusMessage::ReplyMessage && !console.contains("window shown")) ++answeredWhileStarting;
  }
  // For the record only: how long the slowest answer took on this machine.
  RecordProperty("longest_answer_ms", static_cast<int>(longest));
  EXPECT_TRUE(console.contains("window shown")) << console.constData();
  EXPECT_GT(answeredWhileStarting, 0);
  // The password's move still waits on the keyring, and the bus goes on answering.
  EXPECT_EQ(bus.call(versionRead(), QDBus::Block, 10000).type(), QDBusMessage::ReplyMessage);
  const QByteArray log = debugLogText(home);
  for (const char* step : {"launch", "main window", "orbit windows", "maps", "station panels", "finish launching"})
    EXPECT_TRUE(log.contains(QByteArray("start-up: ") + step + " took ")) << step;
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  EXPECT_TRUE(p.waitForFinished(40000));
  EXPECT_EQ(p.exitCode(), 0);
  // The keyring never took it, so it stays where it was.
  QSettings s(config + "/com.brambleworks.Zelmora.conf", QSettings::IniFormat);
  EXPECT_EQ(s.value("gateway_screenshot_password").toString(), "old-plain-pw");
}

TEST(ZelmoraProgram, ATerminationSignalAtTheFirstStepEndsTheProgram) {
  // The signal arrives while the start is still in its steps: the steps left are not run, and the
  // program ends through its orderly exit.
  ZM_REQUIRE_SESSION_BUS();
  zm::test::TempHome home;
  QDBusConnection bus = QDBusConnection::sessionBus();
  QProcess p;
  ASSERT_TRUE(startZelmora(p, {}));
  waitForTheBusName(bus);
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  const bool ended = p.waitForFinished(40000);
  if (!ended) p.kill();
  ASSERT_TRUE(ended);
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_TRUE(p.readAllStandardError().contains("zelmora: quit"));
}
