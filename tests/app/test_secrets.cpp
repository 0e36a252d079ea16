// The keychain layer against the session bus the tests run on: with a Secret Service (an unlocked
// gnome-keyring of the test's own, where it is installed) a secret goes in, comes back and goes;
// without one nothing is stored anywhere else and the reason is there to tell the operator. The
// secret itself never reaches the log. Nothing waits for the keychain: a start with a keyring that
// never answers goes on, and the password moves out of the plain settings once one answers.

#include "app/Composition.h"
#include "app/ui/GatewayPreferences.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PreferencesWindow.h"
#include "platform/defaults.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/secrets.h"
#include "tests/support/Environment.h"
#include "tests/support/EventWaits.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SilentBusPeer.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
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

// The keychain's answers, taken as they come on the main queue.
struct Answer {
  bool came = false;
  bool ok = false;
  QString secret;
  bool wait() { return test::waitFor([this] { return came; }, std::chrono::seconds(20)); }
};

Answer* store(Answer& a, const QString& key, const QString& secret) {
  a = {};
  storeSecret(key, secret, [&a](bool done) { a = {true, done, {}}; });
  return &a;
}
Answer* read(Answer& a, const QString& key) {
  a = {};
  readSecret(key, [&a](bool answered, const QString& value) { a = {true, answered, value}; });
  return &a;
}
Answer* erase(Answer& a, const QString& key) {
  a = {};
  deleteSecret(key, [&a](bool done) { a = {true, done, {}}; });
  return &a;
}

TEST(Secrets, StoredInTheKeychainOrNowhere) {
  ZM_REQUIRE_SESSION_BUS();
  test::TempHome home;
  TestKeyring keyring;
  test::LogCapture log;
  const QString key = "zm_test_secret_" + QString::number(QCoreApplication::applicationPid());
  const QByteArray secret = "s3cret-of-the-test";
  Answer a;
  if (keyring.running()) {
    ASSERT_TRUE(store(a, key, secret)->wait());
    EXPECT_TRUE(a.ok);
    ASSERT_TRUE(read(a, key)->wait());
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.secret, QString(secret));
    EXPECT_TRUE(keychainUnavailableReason().isEmpty());
    ASSERT_TRUE(erase(a, key)->wait());
    EXPECT_TRUE(a.ok);
    ASSERT_TRUE(read(a, key)->wait());
    EXPECT_TRUE(a.ok);  // "not found" is an answer
    EXPECT_TRUE(a.secret.isEmpty());
    EXPECT_TRUE(keychainUnavailableReason().isEmpty());
  } else {
    if (secretServiceOnTheBus()) GTEST_SKIP() << "a Secret Service is on the bus that the test cannot unlock";
    ASSERT_TRUE(store(a, key, secret)->wait());
    EXPECT_FALSE(a.ok);
    ASSERT_TRUE(read(a, key)->wait());
    EXPECT_FALSE(a.ok);
    EXPECT_FALSE(keychainUnavailableReason().isEmpty());
    EXPECT_TRUE(log.contains("secrets: store of " + key.toStdString() + " failed"));
  }
  EXPECT_FALSE(anyFileHolds(home.path(), secret));
  for (const auto& line : log.lines()) EXPECT_EQ(line.find(secret.constData()), std::string::npos);
}

// An earlier installation's plain password with the screenshot upload set up: the start moves it into
// the keychain.
void settingsOfAnEarlierInstallation(Defaults& d) {
  d.setValue("gateway_screenshot_password", "old-plain-pw");
  d.setValue("gateway_screenshot_username", "gw");
  d.setValue("gateway_screenshot_enabled", true);
  d.setValue("check_for_updates", false);  // no downloads from a test
}

QLineEdit* passwordField(Composition& program) {
  auto* page = program.window()->preferences()->findChild<GatewayPreferences*>("gatewayPreferences");
  return page ? page->screenshotPassword() : nullptr;
}

TEST(Secrets, TheStartMovesAPlainPasswordIntoTheKeychainWhenItAnswers) {
  ZM_REQUIRE_SESSION_BUS();
  test::TempHome home;
  TestKeyring keyring;
  if (!keyring.running()) GTEST_SKIP() << "needs gnome-keyring-daemon";
  test::LogCapture log;
  {
    Composition program;
    settingsOfAnEarlierInstallation(program.shell().defaults);
    ASSERT_TRUE(program.launch({}));
    program.openWindows();
    EXPECT_TRUE(program.shell().state.startUpComplete());
    ASSERT_TRUE(test::waitFor([&] { return !program.shell().defaults.contains("gateway_screenshot_password"); },
                              std::chrono::seconds(20)));
    program.shutDown();
  }
  // The next start finds it in the keychain only: the preferences show it when the keychain answers.
  Composition program;
  ASSERT_TRUE(program.launch({}));
  program.openWindows();
  ASSERT_NE(passwordField(program), nullptr);
  EXPECT_TRUE(test::waitFor([&] { return passwordField(program)->text() == "old-plain-pw"; }, std::chrono::seconds(20)));
  EXPECT_FALSE(anyFileHolds(home.path(), "old-plain-pw"));
  for (const auto& line : log.lines()) EXPECT_EQ(line.find("old-plain-pw"), std::string::npos);
  Answer a;
  ASSERT_TRUE(erase(a, "gateway_screenshot_password")->wait());
  program.shutDown();
}

// Last of these: the keychain library of this process keeps what it made of the silent service.
TEST(Secrets, AKeyringThatNeverAnswersHoldsUpNoStart) {
  ZM_REQUIRE_SESSION_BUS();
  test::TempHome home;
  // A Secret Service that takes every call and never answers, as a keyring waiting on its unlock
  // prompt does. Only on a bus where nobody else keeps secrets.
  test::SilentBusPeer keyring("zm-test-silent-keyring", "/org/freedesktop/secrets", "org.freedesktop.secrets");
  if (!keyring.ok()) GTEST_SKIP() << "a Secret Service is already on this bus";
  test::LogCapture log;
  Composition program;
  settingsOfAnEarlierInstallation(program.shell().defaults);
  ASSERT_TRUE(program.launch({}));
  program.openWindows();
  EXPECT_TRUE(program.shell().state.startUpComplete());
  EXPECT_TRUE(log.contains("applicationDidFinishLaunching:gateway_enabled:NO, gateway_screenshot_enabled:YES"));
  // The keychain was asked and sits on it; the main queue goes on meanwhile.
  ASSERT_TRUE(test::waitFor([&] { return keyring.allCalls() > 0; }, std::chrono::seconds(10)));
  bool ran = false;
  mainQueue().post([&ran] { ran = true; });
  EXPECT_TRUE(test::waitFor([&] { return ran; }));
  // Until the keychain holds it, the password stays where it was, and the upload already knows it.
  EXPECT_EQ(program.shell().defaults.stringForKey("gateway_screenshot_password"), "old-plain-pw");
  ASSERT_NE(passwordField(program), nullptr);
  EXPECT_EQ(passwordField(program)->text(), "old-plain-pw");
  program.shutDown();
}

}  // namespace
}  // namespace zm
