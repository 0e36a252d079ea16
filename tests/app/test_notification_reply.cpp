// A reply typed into one of the program's notifications reaches didActivateNotification; replies to
// other programs' notifications do not. The notification service is a stand-in on the test bus.

#include "shell/Notifications.h"
#include "tests/support/Environment.h"
#include "tests/support/EventWaits.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QVariantMap>

namespace zm {
namespace {

// org.freedesktop.Notifications on a connection of its own: numbers each notification and keeps
// what it was asked to show.
class NotificationServer : public QDBusVirtualObject {
 public:
  explicit NotificationServer(const QString& connectionName)
      : name_(connectionName), bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {
    bus_.registerVirtualObject("/org/freedesktop/Notifications", this);
  }
  ~NotificationServer() override {
    bus_.unregisterObject("/org/freedesktop/Notifications");
    QDBusConnection::disconnectFromBus(name_);
  }
  QString service() const { return bus_.baseService(); }
  // The operator typed a reply into notification id.
  void reply(uint id, const QString& text) { replyWith({QVariant::fromValue(id), text}); }
  // A reply signal with whatever arguments.
  void replyWith(const QVariantList& args) {
    QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                                     "NotificationReplied");
    signal.setArguments(args);
    bus_.send(signal);
  }
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != "Notify" || message.arguments().size() < 8) return false;
    titles << message.arguments().at(3).toString();
    actions = message.arguments().at(5).toStringList();
    connection.send(message.createReply(QVariant::fromValue(static_cast<uint>(titles.size()))));
    return true;
  }
  QStringList titles, actions;

 private:
  QString name_;
  QDBusConnection bus_;
};

TEST(NotificationReply, ReachesDidActivateNotification) {
  ZM_REQUIRE_SESSION_BUS();
  test::TempHome home;
  NotificationServer server("zm-test-notification-server");
  Notifications notifications;
  notifications.service = server.service();
  test::LogCapture log;

  notifications.showNotificationWithTitle("Radio", "Connection lost");
  ASSERT_TRUE(test::waitFor([&] { return server.titles.size() == 1; }));
  EXPECT_TRUE(server.actions.contains("inline-reply"));
  test::settle(100);  // the service's answer (the number) arrives

  server.reply(7, "not ours");  // another program's notification
  server.reply(1, "on my way");
  EXPECT_TRUE(test::waitFor([&] { return log.contains("userNotificationCenter:didActivateNotification:[on my way]"); }));
  EXPECT_FALSE(log.contains("not ours"));
}

TEST(NotificationReply, ARepliedTextIsLoggedEscapedAndOtherArgumentsAreDropped) {
  ZM_REQUIRE_SESSION_BUS();
  test::TempHome home;
  NotificationServer server("zm-test-notification-server");
  Notifications notifications;
  notifications.service = server.service();
  test::LogCapture log;
  notifications.showNotificationWithTitle("Radio", "Connection lost");
  ASSERT_TRUE(test::waitFor([&] { return server.titles.size() == 1; }));
  test::settle(100);

  server.replyWith({QVariant::fromValue(1u), QVariant::fromValue(QList<int>{1, 2})});
  server.replyWith({QStringLiteral("1"), QStringLiteral("text")});
  server.replyWith({QVariant::fromValue(1u)});
  // A typed reply may hold a line break; it must not start a log line of its own.
  server.reply(1, "on my\nway");
  EXPECT_TRUE(test::waitFor([&] { return log.contains("userNotificationCenter:didActivateNotification:[on my\\nway]"); }));
  for (const char* signature : {"[uai]", "[ss]", "[u]"})
    EXPECT_EQ(log.count(std::string("signature ") + signature + " instead of [us]"), 1) << signature;
  for (const std::string& line : log.lines()) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

}  // namespace
}  // namespace zm
