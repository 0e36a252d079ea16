// The program as composed, among other programs on the session bus: a Post of the wrong types from
// any of them is logged and dropped without reading its arguments as something else, and the next
// good one is taken; a Post far larger than any notification holds nothing of the main thread; a
// sibling logger that owns its name and never answers holds nothing at quit.

#include "app/Composition.h"
#include "platform/bus.h"
#include "tests/support/Environment.h"
#include "tests/support/EventWaits.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MainThreadProbe.h"
#include "tests/support/SilentBusPeer.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QElapsedTimer>

#include <atomic>
#include <thread>

namespace zm {
namespace {

class ProgramOnTheBus : public ::testing::Test {
 protected:
  void start() {
    program = std::make_unique<Composition>();
    ASSERT_TRUE(program->launch({}));
    program->openWindows();
  }
  ~ProgramOnTheBus() override { program.reset(); }
  test::TempHome home;
  std::unique_ptr<Composition> program;
};

QDBusMessage post(const QVariantList& args) {
  QDBusMessage m = QDBusMessage::createSignal(bus::kNotificationPath, bus::kNotificationInterface, "Post");
  m.setArguments(args);
  return m;
}

TEST_F(ProgramOnTheBus, WrongTypedPostsAreLoggedAndDroppedAndTheNextGoodOneIsTaken) {
  ZM_REQUIRE_SESSION_BUS();
  qDBusRegisterMetaType<QMap<int, int>>();
  start();
  QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "zm-test-other-program");
  ASSERT_TRUE(other.isConnected());
  const QString meter = "com.brambleworks.flex_s_meter";
  const QString tune = "com.brambleworks.flex_fine_tune";
  const QString moon = "com.brambleworks.selenar_rotate";
  const struct {
    QVariantList args;
    const char* line;  // what the program logs for it; nothing when the bus does not deliver it
  } cases[] = {
      // Arguments of other types: never read as a notification.
      {{meter, "o", QVariant::fromValue(QList<int>{1, 2})}, "signature [ssai] instead of [ssa{sv}]"},
      {{meter, "o", QVariant::fromValue(QMap<int, int>{{1, 2}})}, "signature [ssa{ii}] instead of [ssa{sv}]"},
      {{moon}, "signature [s] instead of [ssa{sv}]"},
      // No name: it matches no observed name, so the bus never delivers it.
      {{}, nullptr},
      // The right arguments holding values of the wrong types: the observer drops the message.
      {{meter, "o", QVariantMap{{"newValue", QVariant::fromValue(QList<int>{15})}}},
       "distributedSMeterNotificationCallback:dropped, newValue missing or not a number"},
      {{tune, "o", QVariantMap{{"active", "yes"}, {"stepMHz", 0.001}}},
       "distributedFineTuneNotificationCallback:dropped, active not a yes-or-no value"},
      {{tune, "o", QVariantMap{{"active", true}, {"stepMHz", "0.001"}}},
       "distributedFineTuneNotificationCallback:dropped, stepMHz missing or not a number"},
      {{moon, "o", QVariantMap{{"azimuth", "100"}, {"elevation", 20.0}, {"range", 384400.0}}},
       "distributedRotateNotificationCallback:dropped, azimuth not a usable number"},
      {{moon, "o", QVariantMap{{"azimuth", 100.0}, {"elevation", QVariantMap{{"x", 1}}}, {"range", 384400.0}}},
       "distributedRotateNotificationCallback:dropped, elevation not a usable number"},
  };
  test::LogCapture log;
  for (const auto& c : cases) ASSERT_TRUE(other.send(post(c.args)));
  // Signals of one sender arrive in order: once the good one is taken, every bad one was handled.
  ASSERT_TRUE(other.send(post({moon, "string object", QVariantMap{{"azimuth", 100.0}, {"elevation", 20.0},
                                                                    {"range", 384400.0}}})));
  ASSERT_TRUE(test::waitFor([&] { return log.contains("selenarRotate:rotor not connected"); },
                            std::chrono::milliseconds(10000)));
  for (const auto& c : cases) {
    if (!c.line) continue;
    EXPECT_EQ(log.count(c.line), 1) << c.line;
  }
  EXPECT_EQ(log.count("distributedNotification:dropped Post from " + other.baseService().toStdString()), 3);
  EXPECT_EQ(log.count("selenarRotate:rotor not connected"), 1);
  QDBusConnection::disconnectFromBus("zm-test-other-program");
}

TEST_F(ProgramOnTheBus, HugePostsHoldNothingOfTheMainThreadAndTheNextGoodOneIsTaken) {
  ZM_REQUIRE_SESSION_BUS();
  start();
  const QString meter = "com.brambleworks.flex_s_meter";
  const QString moon = "com.brambleworks.selenar_rotate";
  constexpr int kEntries = 1000000;
  const QString huge(8 * 1024 * 1024, 'x');
  test::LogCapture log;
  test::MainThreadProbe probe;
  std::atomic<bool> sent{false};
  std::string sender;
  // Another program: it builds and sends on a thread of its own, so only the program's own work
  // shows on the main thread.
  std::thread other([&] {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "zm-test-huge-poster");
    sender = bus.baseService().toStdString();
    QDBusArgument many;
    many.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QDBusVariant>());
    for (int i = 0; i < kEntries; ++i) {
      many.beginMapEntry();
      many << QStringLiteral("k%1").arg(i) << QDBusVariant(i);
      many.endMapEntry();
    }
    many.beginMapEntry();
    many << QStringLiteral("text") << QDBusVariant(huge);
    many.endMapEntry();
    many.endMap();
    auto post = [&](const QVariantList& args) {
      QDBusMessage m = QDBusMessage::createSignal(bus::kNotificationPath, bus::kNotificationInterface, "Post");
      m.setArguments(args);
      bus.send(m);
    };
    // One that nobody observes, one over the entries, one over the text length, then a good one.
    post({"com.brambleworks.nobody_observes_this", "o", QVariant::fromValue(many)});
    post({meter, "o", QVariant::fromValue(many)});
    post({moon, "o", QVariantMap{{"text", huge}, {"azimuth", 100.0}}});
    post({moon, "string object", QVariantMap{{"azimuth", 100.0}, {"elevation", 20.0}, {"range", 384400.0}}});
    sent = true;
  });
  const bool taken = test::waitFor([&] { return sent && log.contains("selenarRotate:rotor not connected"); },
                                   std::chrono::milliseconds(120000));
  other.join();
  QDBusConnection::disconnectFromBus("zm-test-huge-poster");
  ASSERT_TRUE(taken);
  const std::string dropped = "distributedNotification:dropped Post [";
  EXPECT_EQ(log.count(dropped + meter.toStdString() + "] from " + sender + ", more than 64 entries"), 1);
  EXPECT_EQ(log.count(dropped + moon.toStdString() + "] from " + sender + ", a text of 8388608 characters"), 1);
  EXPECT_EQ(log.count("nobody_observes_this"), 0);
  EXPECT_EQ(log.count("selenarRotate:rotor not connected"), 1);
  EXPECT_GT(probe.served(), 0);
  EXPECT_LT(probe.longestWait(), 0.3);
  RecordProperty("longest_wait_ms", static_cast<int>(probe.longestWait() * 1000));
}

TEST_F(ProgramOnTheBus, QuitsWithoutAskingASiblingLoggerThatNeverAnswers) {
  // The logger owns its name and takes every call without answering: asking it anything at quit
  // would hold the quit for the call's whole bound.
  ZM_REQUIRE_SESSION_BUS();
  test::SilentBusPeer lorvex("zm-test-silent-lorvex", bus::kAppPath, bus::serviceName("Lorvex"));
  if (!lorvex.ok()) GTEST_SKIP() << "a sibling logger already owns its name on this bus";
  start();
  ASSERT_TRUE(program->shell().state.startUpComplete());
  test::settle(100);
  const int callsBefore = lorvex.allCalls();
  test::LogCapture log;
  QElapsedTimer took;
  took.start();
  program->shutDown();
  const qint64 ms = took.elapsed();
  EXPECT_TRUE(log.contains("shutDown"));
  EXPECT_TRUE(log.contains("applicationWillTerminate"));
  // The stand-in serves from this thread: a call made while the quit held it arrives only now.
  test::settle(300);
  EXPECT_EQ(lorvex.allCalls(), callsBefore) << "the logger was called at quit";
  // A call to it would have held the quit for at least its 2 s bound.
  EXPECT_LT(ms, 2000);
  RecordProperty("quit_ms", static_cast<int>(ms));
  // The bus, not the logger, answered whether it runs, and in time.
  EXPECT_FALSE(log.contains("device links kept"));
}

}  // namespace
}  // namespace zm
