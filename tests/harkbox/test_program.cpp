/*
 * Runs the built harkbox program as a child process and judges it from outside, by its standard
 * error and its exit code. The tests hold a shareable port, pass it with --port, wait for the line
 * that says the listener is up, and then send a broadcast or a signal. That order matters, since a
 * datagram sent before the program listens is lost to it. The output is collected in one buffer
 * per process, because a read takes the bytes out of the QProcess.
 */
#include "HarkboxTestSupport.h"
#include "tests/support/Environment.h"
#include "tests/support/TerminationSignals.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

namespace zm {
namespace {

// Reads the program's standard error until it holds the text or five seconds pass.
bool waitForError(QProcess& process, QByteArray& seen, const QByteArray& text) {
  // Text already in the buffer succeeds at once, so the same buffer is passed to successive waits
  // on a process. Reads wait at most 100 ms, which lets the loop notice the time limit or the end
  // of the program.
  QElapsedTimer timer;
  timer.start();
  while (!seen.contains(text)) {
    if (timer.elapsed() > 5000 || process.state() == QProcess::NotRunning) return false;
    process.waitForReadyRead(100);
    seen += process.readAllStandardError();
  }
  return true;
}

TEST(HarkboxProgram, ShowsABroadcastReportAndQuitsOnTerm) {
  // Keeps the port taken (with reuse, as the program does) until the program shares it, and
  // receives the broadcast alongside it.
  test::HeldPort held(true);
  // The port is -1 if the bind failed.
  ASSERT_GT(held.port(), 0);

  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Lets the program open its window without a display.
  env.insert("QT_QPA_PLATFORM", "offscreen");
  process.setProcessEnvironment(env);
  process.start(QString::fromStdString(test::programPath("harkbox")), {"--port", QString::number(held.port())});
  ASSERT_TRUE(process.waitForStarted(5000));

  QByteArray seen;
  ASSERT_TRUE(waitForError(process, seen, "UDP Packet Listener started")) << seen.toStdString();
  ASSERT_TRUE(test::sendDatagram(
      "00000042 shack [AzEl Rotor Report:Azimuth:123.45, Elevation:12.30, SatName:ISS]", held.port(),
      "127.255.255.255"));
  ASSERT_TRUE(waitForError(process, seen, "report shown:")) << seen.toStdString();
  EXPECT_TRUE(seen.contains("report shown: msg_number=\"00000042\" machine=\"shack\" "
                            "packet_type=\"AzEl Rotor Report\" "))
      << seen.toStdString();
  EXPECT_TRUE(seen.contains("az_degrees=\"123.45\" el_degrees=\"12.30\" band=\"\""));
  EXPECT_TRUE(seen.contains("comment=\"Satellite:ISS, Azimuth:123.45, Elevation:12.30\""));

  ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
  ASSERT_TRUE(process.waitForFinished(5000));
  // Picks up the lines written while quitting, after the last wait had returned.
  seen += process.readAllStandardError();
  // A process killed by the signal itself would be reported as CrashExit, so this shows that the
  // program handled SIGTERM and ended on its own.
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), 0);
  EXPECT_TRUE(seen.contains("UDP Packet Listener stopped")) << seen.toStdString();
}

TEST(HarkboxProgram, EachTerminationSignalStopsTheListenerAndQuits) {
  for (const test::TerminationSignal& signal : test::kTerminationSignals) {
    SCOPED_TRACE(signal.name);
    // Each signal gets a fresh port and a fresh process, as the one before has quit.
    test::HeldPort held(true);
    ASSERT_GT(held.port(), 0);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    // Has to come before the start, as it prepares the process about to be launched.
    test::withDefaultSignals(process);
    process.start(QString::fromStdString(test::programPath("harkbox")), {"--port", QString::number(held.port())});
    ASSERT_TRUE(process.waitForStarted(5000));
    QByteArray seen;
    // The signal is sent only once the listener is up, since the output must later show it being
    // stopped.
    ASSERT_TRUE(waitForError(process, seen, "UDP Packet Listener started")) << seen.toStdString();
    ::kill(static_cast<pid_t>(process.processId()), signal.number);
    ASSERT_TRUE(process.waitForFinished(5000));
    seen += process.readAllStandardError();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(seen.contains("termination signal received, quitting")) << seen.toStdString();
    EXPECT_TRUE(seen.contains("UDP Packet Listener stopped")) << seen.toStdString();
    EXPECT_TRUE(seen.contains("harkbox: quit")) << seen.toStdString();
  }
}

TEST(HarkboxProgram, RefusesAnInvalidPort) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  process.setProcessEnvironment(env);
  // 70000 is above 65535, the highest port a 16-bit number can hold. The program ends by itself
  // here, so no signal is sent.
  process.start(QString::fromStdString(test::programPath("harkbox")), {"--port", "70000"});
  ASSERT_TRUE(process.waitForFinished(5000));
  EXPECT_EQ(process.exitCode(), 2);
  EXPECT_TRUE(process.readAllStandardError().contains("harkbox: invalid port [70000]"));
}

}  // namespace
}  // namespace zm
