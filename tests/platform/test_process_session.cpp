// Test processes side by side: each owns the program's bus name on a session bus of its own, in a home
// of its own, and both go with the process.

#include "platform/bus.h"
#include "tests/support/SelfProcess.h"

#include <QDBusConnection>
#include <QDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace zm {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

TEST(ProcessSession, TwoTestProcessesOwnTheSameNameEachOnItsOwnBus) {
  ASSERT_FALSE(env("DBUS_SESSION_BUS_ADDRESS").empty());
  ASSERT_EQ(bus::claimProgramName("Zelmora", "9.99"), bus::Claim::Owned);
  const std::string home = env("HOME");
  EXPECT_TRUE(QDir(QString::fromStdString(home)).exists());

  // A second test process, started as ctest starts one (no session of a parent to keep).
  const ProcessResult r = test::runSelf("ProcessSessionChild.OwnsTheNameInASessionOfItsOwn",
                                        {{"ZM_TEST_SESSION_OWNER", ""},
                                         {"ZM_SESSION_CHILD", "1"},
                                         {"ZM_PARENT_BUS", env("DBUS_SESSION_BUS_ADDRESS")},
                                         {"ZM_PARENT_HOME", home}});
  ASSERT_TRUE(r.succeeded()) << r.out.constData() << r.err.constData();
  ASSERT_TRUE(r.out.contains("[       OK ]")) << r.out.constData();
  EXPECT_TRUE(bus::nameIsOwned("Zelmora"));

  // Its bus daemon and its home went with it.
  const qsizetype at = r.out.indexOf("child session: ");
  ASSERT_GE(at, 0) << r.out.constData();
  const QList<QByteArray> seen = r.out.mid(at).split('\n').first().split(' ');
  ASSERT_EQ(seen.size(), 4);
  const QString childBus = QString::fromUtf8(seen[2]), childHome = QString::fromUtf8(seen[3]);
  {
    QDBusConnection probe = QDBusConnection::connectToBus(childBus, "zm-probe-child-bus");
    EXPECT_FALSE(probe.isConnected()) << childBus.toStdString();
  }
  QDBusConnection::disconnectFromBus("zm-probe-child-bus");
  EXPECT_FALSE(QDir(childHome).exists()) << childHome.toStdString();
  bus::releaseProgramName("Zelmora");
}

TEST(ProcessSessionChild, OwnsTheNameInASessionOfItsOwn) {
  if (env("ZM_SESSION_CHILD").empty()) GTEST_SKIP() << "runs as a child of ProcessSession.TwoTestProcesses...";
  const std::string address = env("DBUS_SESSION_BUS_ADDRESS"), home = env("HOME");
  ASSERT_FALSE(address.empty());
  EXPECT_NE(address, env("ZM_PARENT_BUS"));
  EXPECT_NE(home, env("ZM_PARENT_HOME"));
  EXPECT_EQ(env("XDG_CONFIG_HOME"), home + "/.config");
  EXPECT_EQ(bus::claimProgramName("Zelmora", "9.99"), bus::Claim::Owned);
  std::printf("child session: %s %s\n", address.c_str(), home.c_str());
  std::fflush(stdout);
}

}  // namespace
}  // namespace zm
