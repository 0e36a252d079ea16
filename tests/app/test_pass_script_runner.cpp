// The pass script: argument lists at AOS and LOS, silence when there is no script, failures logged.

#include "shell/PassScript.h"
#include "tests/app/ShellFixture.h"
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
  test::TempHome home;
};

TEST_F(PassScriptTest, ArgumentsAtAosAndLos) {
  installScript();
  auto sat = test::satWithChannel("AO-7", 145.975, 432.125);
  sat->modes()->front()->cMode.set("USB");
  sat->setSpeakName("A O seven");
  test::LogCapture log;
  passScript(scripts(), true, sat.get());
  EXPECT_EQ(recorded(), QStringList({"aos", "AO-7", "A O seven", "432.12500", "145.97500", "USB"}));
  EXPECT_TRUE(log.contains("passScript: AO-7 visible:[1]"));
  passScript(scripts(), false, sat.get());
  EXPECT_EQ(recorded(), QStringList({"los", "AO-7", "A O seven"}));

  // No speakable name: the list ends after the name. Quotes and spaces pass unchanged (no shell).
  auto odd = test::satWithChannel("it's \"odd\" $HOME");
  passScript(scripts(), true, odd.get());
  EXPECT_EQ(recorded(), QStringList({"aos", "it's \"odd\" $HOME"}));
}

TEST_F(PassScriptTest, MissingScriptChannelAndFailures) {
  auto sat = test::satWithChannel("AO-7");
  {
    test::LogCapture log;
    passScript(scripts(), true, sat.get());  // no script: silent
    EXPECT_TRUE(log.lines().empty());
  }
  installScript("[ \"$1\" = los ] && { echo 'no handler los' >&2; exit 3; }\nexit 0");
  test::LogCapture log;
  auto bare = std::make_shared<SatelliteObject>("NOCHAN");
  passScript(scripts(), true, bare.get());
  EXPECT_TRUE(log.contains("passScript: NOCHAN failed: visible:[1] no selectedChannel"));
  EXPECT_TRUE(recorded().isEmpty());
  passScript(scripts(), false, bare.get());  // LOS needs no channel; this script fails it
  EXPECT_TRUE(log.contains("executeScriptWithPath:error while executing script. Error exit status 3: no handler los"));
  EXPECT_TRUE(log.contains("passScript: NOCHAN failed: visible:[0]"));
  passScript(scripts(), false, nullptr);
  EXPECT_TRUE(log.contains("passScript: failed: no SatelliteObject. visible:[0]"));

  // A script that never returns is ended at the time limit.
  EXPECT_FALSE(executeScriptWithPath("/bin/sleep", "", {"30"}, 0.3));
  EXPECT_TRUE(log.contains("no answer within 0.3 s"));
}

}  // namespace
}  // namespace zm
