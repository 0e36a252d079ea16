// The program as composed, among other programs on the session bus: a Post of the wrong types from
// any of them is logged and dropped without reading its arguments as something else, and the next
// good one is taken; a sibling logger that owns its name and never answers holds nothing at quit.

#include "app/Composition.h"
#include "platform/bus.h"
#include "tests/support/Environment.h"
#include "tests/support/EventWaits.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SilentBusPeer.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QElapsedTimer>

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
    const char* line;  // what the program logs for it
  } cases[] = {
      // Arguments of other types: never read as a notification.
      {{meter, "o", QVariant::fromValue(QList<int>{1, 2})}, "signature [ssai] instead of [ssa{sv}]"},
      {{meter, "o", QVariant::fromValue(QMap<int, int>{{1, 2}})}, "signature [ssa{ii}] instead of [ssa{sv}]"},
      {{moon}, "signature [s] instead of [ssa{sv}]"},
      {{}, "signature [] instead of [ssa{sv}]"},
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
  for (const auto& c : cases) EXPECT_EQ(log.count(c.line), 1) << c.line;
  EXPECT_EQ(log.count("distributedNotification:dropped Post from " + other.baseService().toStdString()), 4);
  EXPECT_EQ(log.count("selenarRotate:rotor not connected"), 1);
  QDBusConnection::disconnectFromBus("zm-test-other-program");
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
