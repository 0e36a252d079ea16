// The pass script: argument lists at AOS and LOS, silence when there is no script, failures logged;
// the script runs on its own queue, so one that sleeps holds up nothing on the main queue.

#include "shell/PassScript.h"
#include "app/Composition.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/SerialQueue.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/EventWaits.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace zm {
namespace {

class PassScriptTest : public ::testing::Test {
 protected:
  PassScriptTest() { QDir().mkpath(scripts()); }
  QString scripts() const { return home.file("scripts"); }
  QString record() const { return home.file("args.txt"); }
  // A script that writes each argument on its own line; `extra` runs after.
  void installScript(const QString& extra = {}) {
    QFile f(scripts() + "/satellite_pass");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n%2\n").arg(record(), extra).toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
  }
  QStringList recorded() const {
    QFile f(record());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  // Runs the pass script for the satellite and waits for its queue.
  void pass(bool visible, SatelliteObject* sat) {
    passScript(scripts(), visible, sat, queue);
    queue.drain();
  }
  test::TempHome home;
  SerialQueue queue{"test.pass_script"};
};

TEST_F(PassScriptTest, ArgumentsAtAosAndLos) {
  installScript();
  auto sat = test::satWithChannel("AO-7", 145.975, 432.125);
  sat->modes()->front()->cMode.set("USB");
  sat->setSpeakName("A O seven");
  test::LogCapture log;
  pass(true, sat.get());
  EXPECT_EQ(recorded(), QStringList({"aos", "AO-7", "A O seven", "432.12500", "145.97500", "USB"}));
  EXPECT_TRUE(log.contains("passScript: AO-7 visible:[1]"));
  pass(false, sat.get());
  EXPECT_EQ(recorded(), QStringList({"los", "AO-7", "A O seven"}));

  // No speakable name: the list ends after the name. Quotes and spaces pass unchanged (no shell).
  auto odd = test::satWithChannel("it's \"odd\" $HOME");
  pass(true, odd.get());
  EXPECT_EQ(recorded(), QStringList({"aos", "it's \"odd\" $HOME"}));
}

TEST_F(PassScriptTest, MissingScriptChannelAndFailures) {
  auto sat = test::satWithChannel("AO-7");
  {
    test::LogCapture log;
    pass(true, sat.get());  // no script: silent
    EXPECT_TRUE(log.lines().empty());
  }
  installScript("[ \"$1\" = los ] && { echo 'no handler los' >&2; exit 3; }\nexit 0");
  test::LogCapture log;
  auto bare = std::make_shared<SatelliteObject>("NOCHAN");
  pass(true, bare.get());
  EXPECT_TRUE(log.contains("passScript: NOCHAN failed: visible:[1] no selectedChannel"));
  EXPECT_TRUE(recorded().isEmpty());
  pass(false, bare.get());  // LOS needs no channel; this script fails it
  EXPECT_TRUE(log.contains("executeScriptWithPath:error while executing script. Error exit status 3: no handler los"));
  EXPECT_TRUE(log.contains("passScript: NOCHAN failed: visible:[0]"));
  pass(false, nullptr);
  EXPECT_TRUE(log.contains("passScript: failed: no SatelliteObject. visible:[0]"));

  // A script that never returns is ended at the time limit.
  EXPECT_FALSE(executeScriptWithPath("/bin/sleep", "", {"30"}, 0.3));
  EXPECT_TRUE(log.contains("no answer within 0.3 s"));
}

TEST(PassScriptProgram, ASleepingScriptHoldsUpNothingOnTheMainQueue) {
  test::TempHome home;
  Composition program;
  program.shell().defaults.setValue("check_for_updates", false);  // no downloads from a test
  ASSERT_TRUE(program.launch({}));
  program.openWindows();
  const QString done = home.file("script-done");
  {
    QFile f(program.shell().app.paths().scriptsPath + "/satellite_pass");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QString("#!/bin/sh\nsleep 3\ntouch '%1'\n").arg(done).toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
  }
  auto sat = test::satWithChannel("AO-7");
  test::LogCapture log;
  program.shell().ports.speech.visibleWarning(*sat);  // AOS, as the tracking tick calls it
  EXPECT_FALSE(QFile::exists(done)) << "the tick waited for the script";
  bool ran = false;
  mainQueue().post([&ran] { ran = true; });
  EXPECT_TRUE(test::waitFor([&] { return ran; }));
  EXPECT_FALSE(QFile::exists(done));
  // The script's end is logged as before.
  EXPECT_TRUE(test::waitFor([&] { return log.contains("passScript: AO-7 visible:[1]"); }, std::chrono::seconds(15)));
  EXPECT_TRUE(QFile::exists(done));
  program.shutDown();
}

}  // namespace
}  // namespace zm
