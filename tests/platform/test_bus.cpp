/*
 * Exercises named notifications and program-name claims over a real D-Bus session bus, from this
 * process, from separate connections and from other processes. Signals reach observers through the
 * Qt event loop, so the tests spin it until a counter or a reply changes. Observer callbacks
 * capture a test's locals by reference, and their tokens are handed back near the end of the test.
 * The BusChild tests do their checks only when a Bus test starts this same executable again with
 * ZM_BUS_CHILD set; run directly, they skip.
 */
#include "platform/BusMessage.h"
#include "platform/bus.h"
#include "platform/dispatch.h"
#include "platform/process.h"
#include "tests/support/Environment.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SelfProcess.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace zm;

namespace {

// Spins the Qt event loop (which delivers bus signals) until pred holds or the time runs out.
bool spinUntil(const std::function<bool()>& pred, double seconds = 3.0) {
  // Uses the steady clock, so a change of the system time can't stretch or cut the wait. Events
  // are handled before the first look at pred, and the last call after the loop catches a change
  // made in the final round. A pred that stays false turns this into a fixed wait that still
  // delivers events.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (pred()) return true;
    // processEvents returns early when nothing is pending; the short sleep keeps the loop from
    // using a whole core.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return pred();
}

}  // namespace

TEST(Bus, PostReachesObserversOfThatNameWithExactValues) {
  ZM_REQUIRE_SESSION_BUS();
  int hits = 0;
  int otherHits = 0;
  QVariantMap got;
  QString gotObject;
  const int token = bus::addObserver("com.brambleworks.selenar_rotate",
                                     [&](const QString&, const QString& object, const QVariantMap& info) {
                                       ++hits;
                                       got = info;
                                       gotObject = object;
                                     });
  // Shares the prefix of the first name, so a match on anything less than the full name would show
  // up in otherHits.
  const int other = bus::addObserver("com.brambleworks.something_else",
                                     [&](const QString&, const QString&, const QVariantMap&) { ++otherHits; });
  ASSERT_GT(token, 0);
  ASSERT_TRUE(bus::post("com.brambleworks.selenar_rotate", "string object",
                        {{"azimuth", 123.4}, {"elevation", 12.5}, {"range", 384400.0}}));
  ASSERT_TRUE(spinUntil([&] { return hits > 0; }));
  spinUntil([] { return false; }, 0.2);  // give a wrong delivery time to show up
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(otherHits, 0);
  EXPECT_EQ(gotObject, "string object");
  // Exact comparison is right here: a D-Bus double carries all 64 bits, so nothing is rounded on
  // the way.
  EXPECT_EQ(got.value("azimuth").toDouble(), 123.4);
  EXPECT_EQ(got.value("elevation").toDouble(), 12.5);
  EXPECT_EQ(got.value("range").toDouble(), 384400.0);
  EXPECT_EQ(got.value("azimuth").typeId(), QMetaType::Double);
  bus::removeObserver(token);
  bus::removeObserver(other);
}

TEST(Bus, SignalEmittedByAnotherProgramIsReceived) {
  ZM_REQUIRE_SESSION_BUS();
  QVariantMap got;
  int hits = 0;
  const int token = bus::addObserver("com.brambleworks.selenar_rotate",
                                     [&](const QString&, const QString&, const QVariantMap& info) {
                                       ++hits;
                                       got = info;
                                     });
  // Path, interface and names are spelled out rather than taken from the constants, which pins the
  // format that other programs see. The angle brackets are GVariant notation for a variant, making
  // the last argument an a{sv}.
  const ProcessResult r = runProcess(
      {"gdbus", "emit", "--session", "--object-path", "/com/brambleworks/DistributedNotifications", "--signal",
       "com.brambleworks.DistributedNotifications.Post", "com.brambleworks.selenar_rotate", "string object",
       "{'azimuth': <123.4>, 'elevation': <12.5>, 'range': <384400.0>}"},
      10);
  ASSERT_TRUE(r.succeeded()) << r.err.constData();
  // gdbus has already exited by now; its signal waits until the event loop is spun.
  ASSERT_TRUE(spinUntil([&] { return hits > 0; }));
  EXPECT_EQ(got.value("azimuth").toDouble(), 123.4);
  EXPECT_EQ(got.value("range").toDouble(), 384400.0);
  bus::removeObserver(token);
}

TEST(Bus, PostsOfAnotherSignatureAreLoggedAndDroppedAndTheNextGoodOneArrives) {
  // Any program on the bus can post; a Post whose arguments are not (s, s, a{sv}) must never be read
  // as one, whatever its arguments are.
  ZM_REQUIRE_SESSION_BUS();
  // Qt can marshal a{ii} only once the map type is registered; without this the second case could
  // not be sent.
  qDBusRegisterMetaType<QMap<int, int>>();
  const QString name = "com.brambleworks.flex_s_meter";
  int hits = 0;
  QVariantMap got;
  const int token = bus::addObserver(name, [&](const QString&, const QString&, const QVariantMap& info) {
    ++hits;
    got = info;
  });
  ASSERT_GT(token, 0);
  // A connection of its own gives the poster a unique bus name different from the program's, which
  // the log lines below must report.
  QDBusConnection poster = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "zm-test-wrong-poster");
  ASSERT_TRUE(poster.isConnected());
  // The signature column is only the text expected in the log; Qt derives the real one from args.
  // Five of the seven rows carry the observed name first. The row with 7 as its object has a
  // proper map with newValue 3.0, so reading it loosely would give 3 instead of 12.
  const struct {
    const char* signature;
    QVariantList args;
    bool delivered;  // the bus sends only the Posts whose first argument is an observed name
  } cases[] = {
      {"ssai", {name, "o", QVariant::fromValue(QList<int>{1, 2})}, true},
      {"ssa{ii}", {name, "o", QVariant::fromValue(QMap<int, int>{{1, 2}})}, true},
      {"s", {name}, true},
      {"", {}, false},
      {"ssas", {name, "o", QStringList{"a\nforged line"}}, true},
      {"sia{sv}", {name, 7, QVariantMap{{"newValue", 3.0}}}, true},
      {"ssai", {"com.brambleworks.nobody_observes_this", "o", QVariant::fromValue(QList<int>{1})}, false},
  };
  test::LogCapture log;
  for (const auto& c : cases) {
    QDBusMessage m = QDBusMessage::createSignal(bus::kNotificationPath, bus::kNotificationInterface, "Post");
    m.setArguments(c.args);
    ASSERT_TRUE(poster.send(m));
  }
  QDBusMessage good = QDBusMessage::createSignal(bus::kNotificationPath, bus::kNotificationInterface, "Post");
  good << name << QString("string object") << QVariantMap{{"newValue", 12.0}};
  // Sent last on the same connection. The bus keeps the order of one sender's messages, so its
  // arrival means the delivered ones before it have been handled.
  ASSERT_TRUE(poster.send(good));
  ASSERT_TRUE(spinUntil([&] { return hits > 0; }));
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(got.value("newValue").toDouble(), 12.0);
  for (const auto& c : cases) {
    if (!c.delivered) continue;
    // Exactly one line per dropped Post, with the sender's unique name. "ssai" appears twice in
    // the table, but the second goes to an unobserved name and so adds no line.
    EXPECT_EQ(log.count(std::string("distributedNotification:dropped Post from ") +
                          poster.baseService().toStdString() + ", signature [" + c.signature + "] instead of [ssa{sv}]"),
              1)
        << c.signature;
  }
  EXPECT_EQ(log.count("signature [] instead"), 0);
  // One for each row marked as delivered; the total rules out extra lines that the checks per
  // signature would miss.
  EXPECT_EQ(log.count("distributedNotification:dropped"), 5);
  bus::removeObserver(token);
  QDBusConnection::disconnectFromBus("zm-test-wrong-poster");
}

TEST(Bus, UserInformationIsReadOnlyWithinItsBoundsAndAPostOverThemIsLoggedAndDropped) {
  // Each post is followed by a good one: once that arrives, the one before was handled.
  ZM_REQUIRE_SESSION_BUS();
  const QString name = "com.brambleworks.flex_s_meter";
  std::vector<QVariantMap> got;
  const int token = bus::addObserver(name, [&](const QString&, const QString&, const QVariantMap& info) {
    got.push_back(info);
  });
  ASSERT_GT(token, 0);
  QDBusConnection poster = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "zm-test-bounded-poster");
  ASSERT_TRUE(poster.isConnected());
  // Builds a map of n entries with distinct keys, k0 up to k(n-1), so none replaces another and
  // the size is exactly n.
  auto entries = [](int n) {
    QVariantMap m;
    for (int i = 0; i < n; ++i) m.insert(QStringLiteral("k%1").arg(i), i);
    return m;
  };
  // Each é takes two bytes in UTF-8, so a text of 65536 characters is 131072 bytes on the wire. It
  // is taken only if the bound counts characters and not bytes.
  const QString longest(bus::kMaxUserInfoTextChars, QChar(0x00e9));
  const QString tooLong = longest + "x";
  // The refusal texts state 64 and 65537 as literals, so changing a bound in the header fails here
  // until the table is changed too. In "a text one longer" the first entry is fine by itself, yet
  // the whole post is dropped and not just the long text.
  const struct {
    const char* what;
    QString object;
    QVariantMap info;
    const char* refusal;  // empty when the post is taken
  } cases[] = {
      {"entries at the bound", "o", entries(bus::kMaxUserInfoEntries), ""},
      {"one entry more", "o", entries(bus::kMaxUserInfoEntries + 1), "more than 64 entries"},
      {"a text at the bound", "o", {{"t", longest}}, ""},
      {"a text one longer", "o", {{"a", 1.0}, {"t", tooLong}}, "a text of 65537 characters"},
      {"a key one longer", "o", {{tooLong, 1.0}}, "a key of 65537 characters"},
      {"an object one longer", tooLong, {{"newValue", 1.0}}, "an object of 65537 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, as the log capture is new for each case, so the counts below belong
    // to one post and its follower.
    got.clear();
    test::LogCapture log;
    QDBusMessage m = QDBusMessage::createSignal(bus::kNotificationPath, bus::kNotificationInterface, "Post");
    m << name << c.object << c.info;
    ASSERT_TRUE(poster.send(m));
    QDBusMessage good = QDBusMessage::createSignal(bus::kNotificationPath, bus::kNotificationInterface, "Post");
    good << name << QString("string object") << QVariantMap{{"newValue", 12.0}};
    ASSERT_TRUE(poster.send(good));
    // Waits for the follower's 12.0 and not just for any arrival: a post that is taken reaches got
    // first.
    ASSERT_TRUE(spinUntil([&] { return !got.empty() && got.back().value("newValue") == 12.0; }));
    const std::string refused = "distributedNotification:dropped Post [" + name.toStdString() + "] from " +
                                poster.baseService().toStdString() + ", ";
    if (*c.refusal) {
      // Only the follower came through.
      EXPECT_EQ(got.size(), 1u);
      EXPECT_EQ(log.count(refused + c.refusal), 1) << testing::PrintToString(log.lines());
    } else {
      // The post under test and then its follower, in the order sent.
      ASSERT_EQ(got.size(), 2u);
      EXPECT_EQ(got.front(), c.info);
      EXPECT_EQ(log.count("distributedNotification:dropped"), 0);
    }
  }
  bus::removeObserver(token);
  QDBusConnection::disconnectFromBus("zm-test-bounded-poster");
}

TEST(Bus, UserInformationKeepsNumbersFlagsAndTextsAsSentAndNoOtherKindOfValue) {
  ZM_REQUIRE_SESSION_BUS();
  const QString name = "com.brambleworks.flex_fine_tune";
  QVariantMap got;
  int hits = 0;
  const int token = bus::addObserver(name, [&](const QString&, const QString&, const QVariantMap& info) {
    got = info;
    ++hits;
  });
  ASSERT_GT(token, 0);
  // The first ten keys are the D-Bus type codes of their values. The numbers are chosen so that
  // narrowing would show: 70000 does not fit in 16 bits, nor 1 << 40 in 32. The last four are
  // kinds of value that observers must not receive.
  const QVariantMap sent{
      {"b", true},
      {"y", QVariant::fromValue(uchar(7))},
      {"n", QVariant::fromValue(short(-3))},
      {"q", QVariant::fromValue(ushort(3))},
      {"i", -70000},
      {"u", 70000u},
      {"x", QVariant::fromValue(qlonglong(-1) << 40)},
      {"t", QVariant::fromValue(qulonglong(1) << 40)},
      {"d", 0.0005},
      {"s", "a text"},
      {"list", QStringList{"a", "b"}},
      {"map", QVariantMap{{"z", 1}}},
      {"bytes", QByteArray("xyz")},
      {"nested", QVariant::fromValue(QDBusVariant(1.0))},
  };
  ASSERT_TRUE(bus::post(name, "string object", sent));
  ASSERT_TRUE(spinUntil([&] { return hits > 0; }));
  for (const char* key : {"b", "y", "n", "q", "i", "u", "x", "t", "d", "s"}) {
    EXPECT_EQ(got.value(key), sent.value(key)) << key;
    // QVariant's == converts between number types, so an int 7 equals a uchar 7; only the type id
    // shows that the kind was kept.
    EXPECT_EQ(got.value(key).typeId(), sent.value(key).typeId()) << key;
  }
  // Present, but read as nothing: no observer takes a list or a map for a number or a text.
  for (const char* key : {"list", "map", "bytes", "nested"}) {
    // The key stays in the map with an invalid value, so contains() alone does not tell an
    // observer that there is something to read.
    EXPECT_TRUE(got.contains(key)) << key;
    EXPECT_FALSE(got.value(key).isValid()) << key;
  }
  bus::removeObserver(token);
}

TEST(Bus, TheVersionPropertyAnswersWrongTypedReadsWithAnErrorAndGoesOnAnswering) {
  ZM_REQUIRE_SESSION_BUS();
  ASSERT_EQ(bus::claimProgramName("BusVersionProgram", "2.50"), bus::Claim::Owned);
  // A second connection sends the requests over the bus as another program would.
  QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "zm-test-version-reader");
  ASSERT_TRUE(other.isConnected());
  // The property lives on this thread: ask without waiting and let the event loop answer.
  auto ask = [&](const char* member, const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(bus::serviceName("BusVersionProgram"), bus::kAppPath,
                                                    "org.freedesktop.DBus.Properties", member);
    m.setArguments(args);
    // The call gives up after 5 s and the spin after 6, so the reply is read from a finished call
    // even when no answer comes.
    QDBusPendingCall call = other.asyncCall(m, 5000);
    spinUntil([&] { return call.isFinished(); }, 6);
    return call.reply();
  };
  const QString iface = bus::kAppInterface;
  // The standard interface takes Get(s, s), Set(s, s, v) and GetAll(s). These rows have too few
  // arguments or arguments of the wrong type; the Set row sends 7 as a bare integer where a
  // variant belongs.
  const struct {
    const char* member;
    QVariantList args;
  } wrong[] = {
      {"Get", {}},
      {"Get", {iface}},
      {"Get", {1, 2}},
      {"Get", {iface, QVariant::fromValue(QList<int>{1})}},
      {"Set", {iface, "Version", 7}},
      {"GetAll", {QVariant::fromValue(QList<int>{1})}},
  };
  for (const auto& w : wrong) EXPECT_EQ(ask(w.member, w.args).type(), QDBusMessage::ErrorMessage) << w.member;
  // Asked after all the wrong requests, to show that none of them stopped the object from
  // answering.
  const QDBusMessage good = ask("Get", {iface, "Version"});
  ASSERT_EQ(good.type(), QDBusMessage::ReplyMessage);
  // Get returns its value inside a variant, hence the unwrapping through QDBusVariant before the
  // text can be read.
  EXPECT_EQ(good.arguments().first().value<QDBusVariant>().variant().toString(), "2.50");
  QDBusConnection::disconnectFromBus("zm-test-version-reader");
  bus::releaseProgramName("BusVersionProgram");
}

TEST(Bus, ARunningProgramIsAskedOfTheBusWithoutWaiting) {
  ZM_REQUIRE_SESSION_BUS();
  ASSERT_EQ(bus::claimProgramName("BusAskedProgram", "2.50"), bus::Claim::Owned);
  // Returns at once with a callable that gives Unknown until the bus has replied, so a caller can
  // poll it without blocking.
  const bus::PresenceAnswer owned = bus::askIsRunning("BusAskedProgram");
  const bus::PresenceAnswer absent = bus::askIsRunning("NoSuchProgramHere");
  // The answers come without an event loop: the bus connection's own thread completes them.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while ((owned() == bus::Presence::Unknown || absent() == bus::Presence::Unknown) &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(owned(), bus::Presence::Running);
  EXPECT_EQ(absent(), bus::Presence::NotRunning);
  bus::releaseProgramName("BusAskedProgram");
  // A new question is put after the release; the answer above belongs to the time when the name
  // was still held.
  const bus::PresenceAnswer released = bus::askIsRunning("BusAskedProgram");
  ASSERT_TRUE(spinUntil([&] { return released() != bus::Presence::Unknown; }));
  EXPECT_EQ(released(), bus::Presence::NotRunning);
}

TEST(Bus, PresenceAnswersWithVersionAndNotForAbsentPrograms) {
  ZM_REQUIRE_SESSION_BUS();
  ASSERT_EQ(bus::claimProgramName("BusTestProgram", "2.50"), bus::Claim::Owned);
  EXPECT_EQ(bus::claimProgramName("BusTestProgram", "2.50"), bus::Claim::Owned);  // already ours
  // The owner answers the child's Version request from its event loop, so spin it meanwhile.
  ProcessResult r;
  // Atomic because the child's thread sets it while this one polls. The result r needs no lock, as
  // it is read only after join().
  std::atomic<bool> done{false};
  // runSelf blocks until the child exits, so it gets its own thread. Called from this one, it
  // would keep the event loop from answering the child's Version request.
  std::thread child([&] {
    r = test::runSelf("BusChild.ClaimOfATakenNameIsRefused", {{"ZM_BUS_CHILD", "1"}});
    done = true;
  });
  spinUntil([&] { return done.load(); }, 30);
  child.join();
  EXPECT_TRUE(r.succeeded()) << r.out.constData();
  // A skipped test also exits with success, so the OK line is needed as proof that the child
  // really ran its checks.
  EXPECT_TRUE(r.out.contains("[       OK ]")) << r.out.constData();
  bus::releaseProgramName("BusTestProgram");
  EXPECT_FALSE(bus::appIsRunning("NoSuchProgramHere").running);
  EXPECT_FALSE(bus::nameIsOwned("NoSuchProgramHere"));
}

TEST(BusChild, ClaimOfATakenNameIsRefused) {
  if (!std::getenv("ZM_BUS_CHILD")) GTEST_SKIP() << "runs as a child of Bus.PresenceAnswersWithVersion...";
  EXPECT_TRUE(bus::nameIsOwned("BusTestProgram"));
  // The version has to be fetched from the parent process, which must be spinning its event loop
  // at this moment.
  const bus::RunningApp app = bus::appIsRunning("BusTestProgram");
  EXPECT_TRUE(app.running);
  EXPECT_EQ(app.version, "2.50");
  // The parent gets Owned when it claims the name again, but a different process gets
  // AlreadyRunning.
  EXPECT_EQ(bus::claimProgramName("BusTestProgram", "2.50"), bus::Claim::AlreadyRunning);
}

TEST(Bus, WithoutASessionBusAppIsRunningSaysNoWithOneLogLine) {
  // The bus address points to a socket that does not exist. A child is used because this process
  // may already have an open session connection, which a changed address would not affect.
  const ProcessResult r = test::runSelf("BusChild.NoSessionBus",
                                        {{"ZM_BUS_CHILD", "1"},
                                         {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zm-no-bus"}});
  EXPECT_TRUE(r.succeeded()) << r.out.constData() << r.err.constData();
  EXPECT_TRUE(r.out.contains("[       OK ]"));
}

TEST(BusChild, NoSessionBus) {
  if (!std::getenv("ZM_BUS_CHILD")) GTEST_SKIP() << "runs as a child of Bus.WithoutASessionBus...";
  test::LogCapture log;
  EXPECT_FALSE(bus::appIsRunning("Zelmora").running);
  EXPECT_FALSE(bus::appIsRunning("Zelmora").running);
  EXPECT_FALSE(bus::nameIsOwned("Zelmora"));
  // The answer is called straight away: without a bus it is NotRunning from the start and never
  // Unknown, so a polling caller does not wait for a reply that can't come.
  EXPECT_EQ(bus::askIsRunning("Zelmora")(), bus::Presence::NotRunning);
  EXPECT_FALSE(bus::post("com.brambleworks.selenar_rotate", "string object", {}));
  // Five calls above needed the bus, and together they leave a single line.
  EXPECT_EQ(log.count("no session bus"), 1);
}
