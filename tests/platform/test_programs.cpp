// The three programs start, show their windows, and quit cleanly.

#include "tests/support/Environment.h"
#include "tests/support/TempHome.h"
#include "tests/support/UdpReceiver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <gtest/gtest.h>

#include <signal.h>

namespace {

struct Program {
  const char* binary;
  const char* busName;
};

// Starts from this process's environment so that the child inherits the session bus address and
// the home directory. Call it after the test's TempHome exists.
QProcessEnvironment offscreenEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  return env;
}

// Gathers standard error in all and searches the whole of it after each read, because the text may
// arrive split over two reads. Gives up after ms milliseconds or once the process has ended; all
// then still holds the output for the failure message.
bool waitForOutput(QProcess& p, const QByteArray& text, int ms, QByteArray* all) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    p.waitForReadyRead(50);
    all->append(p.readAllStandardError());
    if (all->contains(text)) return true;
    if (p.state() == QProcess::NotRunning) break;
  }
  // Picks up what was written between the last read and the end of the process or of the wait.
  all->append(p.readAllStandardError());
  return all->contains(text);
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Program; without it a failure would print the parameter as raw bytes.
void PrintTo(const Program& p, std::ostream* os) { *os << p.binary; }

// The main program's reports stay on this machine, on the receiver's free port, not on the network's
// port 9932.
void keepReportsLocal(const zm::test::UdpReceiver& receiver) {
  // The home path is looked up at the call, so callers create their TempHome first. The values
  // reach the disk when s is destroyed, before the program starts and reads them.
  QSettings s(QDir::homePath() + "/.config/brambleworks/com.brambleworks.Zelmora.conf", QSettings::IniFormat);
  s.setValue("broadcast_ip_address", "127.255.255.255");
  s.setValue("udp_report_port", receiver.port());
}

}  // namespace

class ProgramStart : public ::testing::TestWithParam<Program> {};

TEST_P(ProgramStart, ShowsItsWindowAndExitsZeroOnSigterm) {
  ZM_REQUIRE_SESSION_BUS();
  zm::test::TempHome home;
  zm::test::UdpReceiver reports;
  keepReportsLocal(reports);
  QProcess p;
  p.setProcessEnvironment(offscreenEnvironment());
  p.start(QString::fromStdString(zm::test::programPath(GetParam().binary)), {});
  ASSERT_TRUE(p.waitForStarted(5000));
  QByteArray err;
  // The signal waits for this line: a SIGTERM that came before the program handles it would kill
  // it by default.
  ASSERT_TRUE(waitForOutput(p, "window shown", 15000, &err)) << err.constData();
  EXPECT_TRUE(err.contains("version 2.50"));
  ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
  ASSERT_TRUE(p.waitForFinished(10000));
  // QProcess reports death by a signal as CrashExit, so NormalExit with code 0 shows that the
  // program caught SIGTERM and returned by itself.
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
}

// The binary's name becomes the test's suffix, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(AllPrograms, ProgramStart,
                         ::testing::Values(Program{"zelmora", "com.brambleworks.Zelmora"},
                                           Program{"selenar", "com.brambleworks.Selenar"},
                                           Program{"harkbox", "com.brambleworks.harkbox"}),
                         [](const auto& info) { return std::string(info.param.binary); });

TEST(ZelmoraStart, SecondCopyIsRefusedAndTheFirstAnswersWithItsVersion) {
  ZM_REQUIRE_SESSION_BUS();
  zm::test::TempHome home;
  zm::test::UdpReceiver reports;
  keepReportsLocal(reports);
  QProcess first;
  first.setProcessEnvironment(offscreenEnvironment());
  first.start(QString::fromStdString(zm::test::programPath("zelmora")), {});
  QByteArray err;
  ASSERT_TRUE(waitForOutput(first, "window shown", 15000, &err)) << err.constData();

  QProcess gdbus;
  gdbus.start("gdbus", {"call", "--session", "--dest", "com.brambleworks.Zelmora", "--object-path",
                        "/com/brambleworks/App", "--method", "org.freedesktop.DBus.Properties.Get",
                        "com.brambleworks.App", "Version"});
  ASSERT_TRUE(gdbus.waitForFinished(10000));
  // gdbus prints a string in single quotes; matching them too keeps a version such as 12.50 from
  // passing.
  EXPECT_TRUE(gdbus.readAllStandardOutput().contains("'2.50'"));

  QProcess second;
  second.setProcessEnvironment(offscreenEnvironment());
  second.start(QString::fromStdString(zm::test::programPath("zelmora")), {});
  QByteArray secondErr;
  EXPECT_TRUE(waitForOutput(second, "Zelmora is already running.", 15000, &secondErr)) << secondErr.constData();
  EXPECT_FALSE(secondErr.contains("window shown"));
  ::kill(static_cast<pid_t>(second.processId()), SIGTERM);  // it waits on its alert
  EXPECT_TRUE(second.waitForFinished(10000));

  ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
  ASSERT_TRUE(first.waitForFinished(10000));
  EXPECT_EQ(first.exitCode(), 0);
}

// QT_QPA_PLATFORM is removed as well, since a value such as offscreen would let the program start
// without a display. NormalExit with code 1 tells the program's own check from the abort with
// which Qt ends when it can load no platform plugin.
TEST(ZelmoraStart, WithoutADisplayItLogsAndExits) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.remove("QT_QPA_PLATFORM");
  p.setProcessEnvironment(env);
  p.start(QString::fromStdString(zm::test::programPath("zelmora")), {});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(p.readAllStandardError().contains("no display available"));
}
