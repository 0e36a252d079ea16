// The keychain layer against the session bus the tests run on: with a Secret Service (an unlocked
// gnome-keyring of the test's own, where it is installed) a secret goes in, comes back and goes;
// without one nothing is stored anywhere else and the reason is there to tell the operator. The
// secret itself never reaches the log.

#include "platform/secrets.h"
#include "tests/support/Environment.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <signal.h>

namespace zm {
namespace {

bool secretServiceOnTheBus() {
  QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
  if (!bus) return false;
  if (bus->isServiceRegistered("org.freedesktop.secrets")) return true;
  const QDBusReply<QStringList> activatable = bus->call("ListActivatableNames");
  return activatable.isValid() && activatable.value().contains("org.freedesktop.secrets");
}

// No file under the home holds the text (no plain-text fallback).
bool anyFileHolds(const QString& folder, const QByteArray& text) {
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text)) return true;
  }
  return false;
}

// A keyring daemon of the test's own on the test bus, unlocked with a password of its own (its
// keyrings live in the temporary home); stopped again at the end.
class TestKeyring {
 public:
  TestKeyring() {
    const QString daemon = QStandardPaths::findExecutable("gnome-keyring-daemon");
    if (daemon.isEmpty()) return;
    QProcess start;
    start.start(daemon, {"--replace", "--unlock", "--components=secrets", "--daemonize"});
    if (!start.waitForStarted(5000)) return;
    start.write("zm-test-keyring");
    start.closeWriteChannel();
    start.waitForFinished(10000);
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    for (int i = 0; i < 50 && pid_ == 0; ++i) {
      if (bus->isServiceRegistered("org.freedesktop.secrets")) pid_ = bus->servicePid("org.freedesktop.secrets");
      if (pid_ == 0) QThread::msleep(100);
    }
  }
  ~TestKeyring() {
    if (pid_ > 0) ::kill(static_cast<pid_t>(pid_), SIGTERM);
  }
  bool running() const { return pid_ > 0; }

 private:
  uint pid_ = 0;
};

TEST(Secrets, StoredInTheKeychainOrNowhere) {
  ZM_REQUIRE_SESSION_BUS();
  test::TempHome home;
  TestKeyring keyring;
  test::LogCapture log;
  const QString key = "zm_test_secret_" + QString::number(QCoreApplication::applicationPid());
  const QByteArray secret = "s3cret-of-the-test";
  if (keyring.running()) {
    ASSERT_TRUE(storeSecret(key, secret));
    EXPECT_EQ(readSecret(key).value_or(QString()), QString(secret));
    EXPECT_TRUE(keychainUnavailableReason().isEmpty());
    EXPECT_TRUE(deleteSecret(key));
    EXPECT_FALSE(readSecret(key).has_value());
    EXPECT_TRUE(keychainUnavailableReason().isEmpty());  // "not found" is an answer
  } else {
    if (secretServiceOnTheBus()) GTEST_SKIP() << "a Secret Service is on the bus that the test cannot unlock";
    EXPECT_FALSE(storeSecret(key, secret));
    EXPECT_FALSE(readSecret(key).has_value());
    EXPECT_FALSE(keychainUnavailableReason().isEmpty());
    EXPECT_TRUE(log.contains("secrets: store of " + key.toStdString() + " failed"));
  }
  EXPECT_FALSE(anyFileHolds(home.path(), secret));
  for (const auto& line : log.lines()) EXPECT_EQ(line.find(secret.constData()), std::string::npos);
}

}  // namespace
}  // namespace zm
