// The keychain layer against the session bus the tests run on: with a Secret Service a secret goes
// in, comes back and goes; without one nothing is stored anywhere else and the reason is there to
// tell the operator. The secret itself never reaches the log.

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

TEST(Secrets, StoredInTheKeychainOrNowhere) {
  ZM_REQUIRE_SESSION_BUS();
  test::TempHome home;
  test::LogCapture log;
  const QString key = "zm_test_secret_" + QString::number(QCoreApplication::applicationPid());
  const QByteArray secret = "s3cret-of-the-test";
  if (secretServiceOnTheBus()) {
    ASSERT_TRUE(storeSecret(key, secret));
    EXPECT_EQ(readSecret(key).value_or(QString()), QString(secret));
    EXPECT_TRUE(keychainUnavailableReason().isEmpty());
    EXPECT_TRUE(deleteSecret(key));
    EXPECT_FALSE(readSecret(key).has_value());
    EXPECT_TRUE(keychainUnavailableReason().isEmpty());  // "not found" is an answer
  } else {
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
