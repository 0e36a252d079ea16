// The hand-over of a logged contact to the sibling logger on the session bus: a stand-in logger
// owns its bus name on a connection and thread of its own, exports its version, and records the
// import calls; the logged-contact notification is observed as any peer would.

#include "tests/contacts/test_logging_standin.h"
#include "tests/contacts/test_logwindow_support.h"
#include "tests/support/Environment.h"

#include "contacts/LogWindowController.h"
#include "contacts/lookup/LorvexPeer.h"
#include "platform/bus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

namespace zm {
namespace {

using test::StandInLorvex;
using test::StandInPresence;

// The stand-in logger, serving from its own thread so that the blocking calls of the main thread
// are answered.
class StandIn {
 public:
  explicit StandIn(const QString& version)
      : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("lorvex-stand-in"))),
        presence_(version) {
    presence_.moveToThread(&thread_);
    peer.moveToThread(&thread_);
    thread_.start();
    registered = bus_.isConnected() && bus_.registerObject(kAppPathText, &presence_, QDBusConnection::ExportAllProperties) &&
                 bus_.registerObject(kLorvexPath, &peer, QDBusConnection::ExportAllSlots) &&
                 bus_.registerService(bus::serviceName(kLorvexProgram));
  }
  ~StandIn() {
    bus_.unregisterService(bus::serviceName(kLorvexProgram));
    bus_.unregisterObject(kLorvexPath);
    bus_.unregisterObject(kAppPathText);
    QDBusConnection::disconnectFromBus(QStringLiteral("lorvex-stand-in"));
    thread_.quit();
    thread_.wait();
  }
  QStringList imports() {
    std::lock_guard<std::mutex> lock(peer.mutex);
    return peer.imports;
  }

  static constexpr const char* kAppPathText = "/com/brambleworks/App";
  bool registered = false;
  StandInLorvex peer;

 private:
  QThread thread_;
  QDBusConnection bus_;
  StandInPresence presence_;
};

void fillContact(LogWindowFields& f) {
  f.call = "K1ABC";
  f.satellite = "AO-91";
  f.mode = "FM";
  f.comments = "said \"hi\"";
}

template <typename Pred>
bool processEventsUntil(Pred pred) {
  QElapsedTimer t;
  t.start();
  while (!pred() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return pred();
}

TEST(LoggingHandOver, Version616GetsTheNotification) {
  ZM_REQUIRE_SESSION_BUS();
  StandIn lorvex("6.16");
  ASSERT_TRUE(lorvex.registered);
  QVariantMap received;
  QString object;
  const int token = bus::addObserver(kLoggedQsoNotification, [&](const QString&, const QString& o, const QVariantMap& info) {
    object = o;
    received = info;
  });
  ASSERT_GT(token, 0);

  test::LogWindowRig rig;
  LogWindowServices services = rig.services();
  services.lorvex = std::make_shared<BusLorvexPeer>();
  LogWindowController window(std::move(services));
  fillContact(window.fields());
  ASSERT_TRUE(window.logWindow_LogIt());
  EXPECT_TRUE(processEventsUntil([&] { return !received.isEmpty(); }));
  bus::removeObserver(token);

  EXPECT_EQ(object, "string object");
  EXPECT_EQ(received.value("call").toString(), "K1ABC");
  EXPECT_EQ(received.value("qso").toString(), rig.ownLog());
  EXPECT_TRUE(rig.ownLog().contains("said \"hi\""));
  EXPECT_TRUE(lorvex.imports().isEmpty());
  EXPECT_EQ(window.fields().status, "QSO with K1ABC sent to Lorvex");
}

TEST(LoggingHandOver, OlderVersionGetsTheImportCall) {
  ZM_REQUIRE_SESSION_BUS();
  StandIn lorvex("6.10");
  ASSERT_TRUE(lorvex.registered);
  test::LogWindowRig rig;
  LogWindowServices services = rig.services();
  services.lorvex = std::make_shared<BusLorvexPeer>();
  LogWindowController window(std::move(services));
  fillContact(window.fields());
  ASSERT_TRUE(window.logWindow_LogIt());
  const QStringList imports = lorvex.imports();
  ASSERT_EQ(imports.size(), 1);
  EXPECT_EQ(imports[0], rig.ownLog());
  EXPECT_TRUE(imports[0].contains("said hi"));
  EXPECT_EQ(window.fields().status, "QSO with K1ABC sent to Lorvex");
}

TEST(LoggingHandOver, NoLoggerOnTheBusKeepsTheContactInTheOwnLog) {
  ZM_REQUIRE_SESSION_BUS();
  test::LogWindowRig rig;
  LogWindowServices services = rig.services();
  services.lorvex = std::make_shared<BusLorvexPeer>();
  LogWindowController window(std::move(services));
  fillContact(window.fields());
  ASSERT_TRUE(window.logWindow_LogIt());
  EXPECT_EQ(rig.ownLog().count("<EOR>"), 1);
  EXPECT_EQ(window.fields().status, "QSO with K1ABC logged");
}

}  // namespace
}  // namespace zm
