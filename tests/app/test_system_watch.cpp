// The shell's watch on the system: the desktop portal's colour scheme for the "System" appearance
// (a stand-in portal on the session bus), logind's sleep and wake signal (a stand-in on the session
// bus; without a bus the program goes on), and the network reachability reports.

#include "shell/NetworkStatus.h"
#include "shell/SleepWatch.h"
#include "shell/SystemAppearance.h"
#include "shell/SystemServices.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/EventWaits.h"
#include "tests/support/Environment.h"
#include "tests/support/LogCapture.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zm::test {
namespace {

using namespace std::chrono_literals;


// A peer on its own connection to the session bus, owning a well-known name.
class BusPeer {
 public:
  // A constructor cannot report failure here, so owned_ is true only when the bus connected and
  // the name was granted. Callers check ok() before they send anything. The peer has a connection
  // of its own, so its signals reach the shell from another bus participant.
  BusPeer(const QString& connectionName, const QString& service)
      : name_(connectionName),
        bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)),
        service_(service) {
    owned_ = bus_.isConnected() && bus_.registerService(service);
  }
  // The name is given up first, while the connection still works. disconnectFromBus then drops
  // only Qt's named entry: the connection closes when the last QDBusConnection copy goes, here
  // bus_, right after this body.
  ~BusPeer() {
    bus_.unregisterService(service_);
    QDBusConnection::disconnectFromBus(name_);
  }
  bool ok() const { return owned_; }
  QDBusConnection& bus() { return bus_; }

 private:
  QString name_;
  QDBusConnection bus_;
  QString service_;
  bool owned_ = false;
};

// The portal's Settings interface: Read answers the colour scheme as the portal does, a variant in a
// variant.
class FakePortal : public QDBusVirtualObject {
 public:
  // Starts at 1, which the shell reads as dark, so the first Read in a test reports a dark desktop
  // unless the value is changed beforehand.
  std::atomic<uint> scheme{1};
  QString introspect(const QString&) const override { return {}; }
  // The return value tells QtDBus who answers: false leaves the message to its default handling,
  // true means a reply or an error has already been sent from here.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != SystemAppearance::kSettingsInterface || message.member() != "Read") return false;
    const QVariantList args = message.arguments();
    // The size is tested before args[0] and args[1] are touched, so a call with too few arguments
    // gets the error reply instead of an index out of range.
    if (args.size() != 2 || args[0].toString() != "org.freedesktop.appearance" || args[1].toString() != "color-scheme") {
      connection.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound", "Requested setting not found"));
      return true;
    }
    // The number is wrapped twice: scheme 1 leaves as a variant holding a variant holding the
    // unsigned 1. A plain uint given to createReply would go out without either layer, and the
    // unwrapping in the shell would go untested.
    const QDBusVariant inner(QVariant::fromValue(static_cast<uint>(scheme)));
    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
    return true;
  }
};

// A signal carries one variant layer, unlike the two in the answer to Read, so its signature is
// [ssv]. The key can be replaced to send a change that has nothing to do with the colour scheme.
void sendSchemeChange(QDBusConnection& bus, uint scheme, const QString& key = "color-scheme") {
  QDBusMessage signal = QDBusMessage::createSignal(SystemAppearance::kPortalPath, SystemAppearance::kSettingsInterface,
                                                   "SettingChanged");
  signal << QString("org.freedesktop.appearance") << key << QVariant::fromValue(QDBusVariant(scheme));
  bus.send(signal);
}

// The observer learns the portal's owner in the background: the signal goes out again until it is seen.
bool sendSchemeChangeUntil(QDBusConnection& bus, uint scheme, const std::function<bool()>& seen) {
  // Thirty tries of up to 100 ms each give the observer about three seconds. Sending the same
  // scheme again does no harm, because the callers wait for a state and not for a number of
  // changes.
  for (int i = 0; i < 30; ++i) {
    sendSchemeChange(bus, scheme);
    if (waitFor(seen, 100ms)) return true;
  }
  return false;
}

// Only 1 means dark; 0 and 2 both mean light. A value that is no number gives nullopt, so the
// caller can tell "unreadable" from "light".
TEST(SystemAppearanceTest, ColorSchemeValues) {
  EXPECT_EQ(SystemAppearance::darkFromColorScheme(QVariant::fromValue(1u)), std::optional<bool>(true));
  EXPECT_EQ(SystemAppearance::darkFromColorScheme(QVariant::fromValue(0u)), std::optional<bool>(false));
  EXPECT_EQ(SystemAppearance::darkFromColorScheme(QVariant::fromValue(2u)), std::optional<bool>(false));
  // The same nesting as FakePortal's answer to Read: both layers have to be peeled off before the
  // 1 is found.
  const QDBusVariant wrapped(QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u))));
  EXPECT_EQ(SystemAppearance::darkFromColorScheme(QVariant::fromValue(wrapped)), std::optional<bool>(true));
  EXPECT_EQ(SystemAppearance::darkFromColorScheme(QVariant("dark")), std::nullopt);
}

class AppearanceTest : public ShellTest {
 protected:
  // The settings as chosen in the pop-up.
  void choose(const char* title) {
    // The title is selected first because darkWindowsChanged is then called directly and has to
    // find the new choice in the control.
    shell->settings.controls().appearance.selectTitle(title);
    shell->settings.darkWindowsChanged();
  }
};

TEST_F(AppearanceTest, SystemChoiceFollowsThePortalAndItsChanges) {
  ZM_REQUIRE_SESSION_BUS();
  // The name and the object path are both in place before observeAppearance runs, so its first
  // question finds a portal to answer it.
  BusPeer peer("zm-fake-portal", SystemAppearance::kPortalService);
  ASSERT_TRUE(peer.ok());
  FakePortal portal;
  ASSERT_TRUE(peer.bus().registerVirtualObject(SystemAppearance::kPortalPath, &portal));
  LogCapture log;

  // A reference to the fake's own record, not a copy: clearing it further down empties what the
  // fake has collected.
  std::vector<bool>& applied = fakePreferences.appearances;
  shell->startUp.observeAppearance();
  choose("System");
  // The answer comes back asynchronously. Before it arrives, systemDarkStyle could only reflect a
  // fallback, so the checks below wait for portalAnswered.
  ASSERT_TRUE(waitFor([&] { return shell->appearance.portalAnswered(); }));
  EXPECT_TRUE(shell->appearance.systemDarkStyle());
  EXPECT_TRUE(shell->settings.darkWindows());
  EXPECT_TRUE(log.contains("interfaceModeChanged:systemAppearnce:Dark:[YES]"));

  // The desktop turns light: the windows follow.
  ASSERT_TRUE(sendSchemeChangeUntil(peer.bus(), 2, [&] { return !shell->settings.darkWindows(); }));
  EXPECT_FALSE(applied.empty());
  EXPECT_FALSE(applied.back());
  EXPECT_TRUE(log.contains("interfaceModeChanged:systemAppearnce:Dark:[NO]"));

  // Arguments of other types, or a list where the scheme's number goes, are dropped unread.
  const QString nameSpace = "org.freedesktop.appearance";
  // The first entry has signature [ssai] and the second [s]; both fail the signature check. The
  // third is a proper [ssv] whose variant holds a list, so it gets past that check and has to be
  // rejected when the value is read.
  const QVariantList wrong[] = {
      {nameSpace, "color-scheme", QVariant::fromValue(QList<int>{1})},
      {nameSpace},
      {nameSpace, "color-scheme", QVariant::fromValue(QDBusVariant(QVariant::fromValue(QList<int>{1})))},
  };
  for (const QVariantList& args : wrong) {
    QDBusMessage signal = QDBusMessage::createSignal(SystemAppearance::kPortalPath, SystemAppearance::kSettingsInterface,
                                                     "SettingChanged");
    signal.setArguments(args);
    peer.bus().send(signal);
  }
  // Three signals went out but two lines are expected, since the third has the right signature and
  // is not logged as dropped for it.
  EXPECT_TRUE(waitFor([&] { return log.count("interfaceModeChanged:dropped SettingChanged from") == 2; }));
  EXPECT_TRUE(log.contains("signature [ssai] instead of [ssv]"));
  EXPECT_TRUE(log.contains("signature [s] instead of [ssv]"));
  // A condition that is never true makes waitFor run its full 200 ms, giving a wrongly accepted
  // signal time to show its effect before the windows are checked.
  waitFor([] { return false; }, 200ms);
  EXPECT_FALSE(shell->settings.darkWindows());

  // Another key of the same namespace is no change of scheme.
  sendSchemeChange(peer.bus(), 1, "accent-color");
  waitFor([] { return false; }, 200ms);
  EXPECT_FALSE(shell->settings.darkWindows());

  // With "Light" chosen, the desktop's dark turn changes nothing.
  choose("Light");
  // Cleared after the choice, so an appearance applied by choosing "Light" is not counted against
  // the portal's change.
  applied.clear();
  // The system's style is still tracked while "Light" is chosen. Waiting for it proves that the
  // signal arrived, so the unchanged windows below are not merely a late delivery.
  ASSERT_TRUE(sendSchemeChangeUntil(peer.bus(), 1, [&] { return shell->appearance.systemDarkStyle(); }));
  EXPECT_FALSE(shell->settings.darkWindows());
  EXPECT_TRUE(applied.empty());
  // portal is declared after peer and so is destroyed first; its path is taken off the connection
  // while both still exist.
  peer.bus().unregisterObject(SystemAppearance::kPortalPath);
}

TEST_F(AppearanceTest, WithoutAPortalThePaletteTells) {
  ZM_REQUIRE_SESSION_BUS();
  // A real portal would already own the name and answer, so the fallback could not be reached; the
  // test is skipped instead of failing on a desktop machine.
  if (QDBusConnection::sessionBus().interface()->isServiceRegistered(SystemAppearance::kPortalService))
    GTEST_SKIP() << "a desktop portal runs on this session bus";
  LogCapture log;
  SystemAppearance appearance;
  bool called = false;
  appearance.changed = [&called](bool) { called = true; };
  // start succeeds when there is a bus, with or without a portal on it. The missing portal only
  // shows later, in the log.
  EXPECT_TRUE(appearance.start());
  ASSERT_TRUE(waitFor([&] { return log.contains("systemDarkStyle:no desktop portal"); }));
  EXPECT_FALSE(appearance.portalAnswered());
  // Falling back to the palette is not reported as a change.
  EXPECT_FALSE(called);
  EXPECT_EQ(appearance.systemDarkStyle(), SystemAppearance::paletteIsDark());

  SystemAppearance noBus;
  // A QDBusConnection made from an unknown name is a disconnected object, which gives the no-bus
  // case even while the real session bus is running.
  EXPECT_FALSE(noBus.start(QDBusConnection(QStringLiteral("zm-no-such-connection"))));
  EXPECT_TRUE(log.contains("systemDarkStyle:no session bus"));
}

TEST(SleepWatchTest, SleepAndWakeAreLoggedAndNoBusIsNoFailure) {
  LogCapture log;
  SleepWatch none;
  // This half needs no bus, so it runs before the skip below.
  EXPECT_FALSE(none.start(QDBusConnection(QStringLiteral("zm-no-system-bus"))));
  EXPECT_TRUE(log.contains("receiveSleepNote:no system bus, sleep and wake are not observed"));

  if (!haveSessionBus()) GTEST_SKIP() << "needs a D-Bus session bus for the stand-in logind";
  // A stand-in logind on the session bus, under a name of its own.
  const QString service = "com.brambleworks.test.login1";
  BusPeer logind("zm-fake-logind", service);
  ASSERT_TRUE(logind.ok());
  SleepWatch watch;
  ASSERT_TRUE(watch.start(QDBusConnection::sessionBus(), service));
  // The observer learns the name's owner in the background: each signal goes out until it is seen.
  for (bool sleeping : {true, false}) {
    const std::string note = sleeping ? "receiveSleepNote: " : "receiveWakeNote: ";
    bool seen = false;
    for (int i = 0; i < 30 && !seen; ++i) {
      QDBusMessage signal =
          QDBusMessage::createSignal(SleepWatch::kLogindPath, SleepWatch::kManagerInterface, "PrepareForSleep");
      // logind sends one signal for both events: true before the machine sleeps, false once it has
      // woken.
      signal << sleeping;
      logind.bus().send(signal);
      seen = waitFor([&] { return log.contains(note); }, 100ms);
    }
    ASSERT_TRUE(seen) << note;
  }
  EXPECT_TRUE(log.contains("receiveSleepNote: org.freedesktop.login1.Manager.PrepareForSleep"));
  EXPECT_TRUE(log.contains("receiveWakeNote: org.freedesktop.login1.Manager.PrepareForSleep"));
}

class NetworkStatusTest : public ShellTest {
 protected:
  NetworkStatusTest() {
    shell->network.readInterface = [this](QString* address, QString* mask, QString* broadcast) {
      *address = up ? "192.0.2.5" : "";
      *mask = up ? "255.255.255.0" : "";
      *broadcast = "127.255.255.255";
      return up;
    };
  }
  bool up = true;
  LogCapture log;
};

TEST_F(NetworkStatusTest, FlagsAreThirtyTwoDigitsInGroupsOfEight) {
  // The highest bit is printed first: 2 is bit 1, the last digit but one. 0x80010003 sets bits 31,
  // 16, 1 and 0, which puts a digit in the first, second and fourth groups.
  EXPECT_EQ(NetworkStatus::flagsText(2), "00000000 00000000 00000000 00000010");
  EXPECT_EQ(NetworkStatus::flagsText(0x80010003u), "10000000 00000001 00000000 00000011");
}

TEST_F(NetworkStatusTest, OnlyAChangeOfReachabilityRereadsTheAddressesAndOnlyAfterStartUpIsItAnnounced) {
  shell->state.setStartUpComplete(false);
  ASSERT_TRUE(shell->network.startNetNotifications());
  EXPECT_TRUE(shell->network.watching());
  EXPECT_TRUE(log.contains("startNetNotifications:host ip: 192.0.2.5, subnet mask: 255.255.255.0, broadcast: 127.255.255.255"));
  EXPECT_TRUE(shell->network.networkIsReachable());

  // The same state: the flags line alone.
  log.clear();
  // startNetNotifications has already recorded the network as reachable, so this is no change: one
  // log line and no second reading of the interface.
  shell->network.networkStatus(NetworkStatus::kReachable);
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("networkStatus:network reachability:YES flags:00000000 00000000 00000000 00000010"));

  // Gone before start-up completed: new addresses, no notice.
  up = false;
  // Flags of 0 lack the reachable bit, which makes this a change and has the addresses read again,
  // now empty.
  shell->network.networkStatus(0);
  EXPECT_FALSE(shell->network.networkIsReachable());
  EXPECT_TRUE(log.contains("networkStatus:host ip: , subnet mask: , broadcast: 127.255.255.255"));
  mainQueue().pump();  // the notifications show on the main queue
  EXPECT_FALSE(calls.has("notify:Network Change:Network is not available"));

  // Back after start-up: announced.
  shell->state.setStartUpComplete(true);
  up = true;
  shell->network.networkStatus(NetworkStatus::kReachable);
  mainQueue().pump();
  EXPECT_TRUE(calls.has("notify:Network Change:Network is available"));
  EXPECT_EQ(shell->network.ipAddress(), "192.0.2.5");
  up = false;
  shell->network.networkStatus(0);
  mainQueue().pump();
  EXPECT_TRUE(calls.has("notify:Network Change:Network is not available"));

  // Stopped at shut-down: no more reports.
  shell->network.stopNetNotifications();
  EXPECT_FALSE(shell->network.watching());
  log.clear();
  // The last report before the stop was 0, so this one would count as a change and be logged if
  // the watch still listened.
  shell->network.networkStatus(NetworkStatus::kReachable);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(NetworkStatusTest, TheShutDownThreadStopsTheWatchFromItsQueue) {
  ASSERT_TRUE(shell->network.startNetNotifications());
  shell->state.setStartUpComplete(true);
  // Replaced by a function that does nothing, so quitting in the test removes no links.
  shell->shutDown.removeStableLinks = [] {};
  EXPECT_TRUE(shell->quit());
  // The watch is checked only after the main queue has run what quitting left on it.
  mainQueue().pump();
  EXPECT_FALSE(shell->network.watching());
}

TEST(SystemServicesTest, FileAccessCheckAndGroupMembership) {
  LogCapture log;
  int alerts = 0;
  // The comma operator counts the alert and then returns 0 as the button chosen.
  const AlertRunner alert = [&alerts](const QString&, const QString&, const QStringList&) { return ++alerts, 0; };
  QTemporaryDir dir;
  const QString file = dir.filePath("kepler.dat");
  // An empty path and a missing file both give false without an alert; the total at the end
  // depends on that.
  EXPECT_FALSE(fileAndFolderAlert(QString(), alert));
  EXPECT_FALSE(fileAndFolderAlert(file, alert));
  EXPECT_TRUE(log.contains("fileAndFolderAlert:" + file.toStdString() + " does not exist."));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  EXPECT_TRUE(fileAndFolderAlert(file, alert));
  EXPECT_TRUE(log.contains("fileAndFolderAlert:Files and Folders access:YES for " + file.toStdString()));
  if (::geteuid() != 0) {  // root reads everything
    // With write permission alone the file exists but cannot be read, which is the one case here
    // that raises an alert.
    QFile::setPermissions(file, QFileDevice::WriteOwner);
    EXPECT_FALSE(fileAndFolderAlert(file, alert));
    EXPECT_TRUE(log.contains("fileAndFolderAlert:No Files and Folders access."));
  }
  EXPECT_EQ(alerts, ::geteuid() != 0 ? 1 : 0);

  // One matching group is enough, and an unknown group in the list is passed over. An unknown user
  // belongs to none.
  EXPECT_TRUE(userInGroups("root", {"no-such-group-here", "root"}));
  EXPECT_FALSE(userInGroups("root", {"no-such-group-here"}));
  EXPECT_FALSE(userInGroups("no-such-user-here", {"root"}));
}

}  // namespace
}  // namespace zm::test
