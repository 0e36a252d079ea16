// The hand-over of a logged contact to the sibling logger on the session bus: a stand-in logger
// owns its bus name on a connection and thread of its own, exports its version, and records the
// import calls; the logged-contact notification is observed as any peer would. A logger that is not
// running is started by the bus: a private bus with its own service folder installs a stand-in.

#include "app/Composition.h"
#include "contacts/ui/LogWindow.h"
#include "tests/contacts/test_logging_standin.h"
#include "tests/contacts/test_logwindow_support.h"
#include "tests/support/Environment.h"
#include "tests/support/LogCapture.h"
#include "tests/support/EventWaits.h"
#include "tests/support/SelfProcess.h"
#include "tests/support/TempHome.h"

#include "contacts/control/LogWindowController.h"
#include "contacts/lookup/LorvexPeer.h"
#include "platform/bus.h"
#include "platform/dispatch.h"
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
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
  explicit StandIn(const QString& version, bool holdVersion = false)
      : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("lorvex-stand-in"))),
        presence_(version) {
    presence_.holdVersion = holdVersion;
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
  QStringList lookups() {
    std::lock_guard<std::mutex> lock(peer.mutex);
    return peer.lookups;
  }

  void releaseVersion() { presence_.holdVersion = false; }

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
bool processEventsUntil(Pred pred, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!pred() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return pred();
}

// A bus daemon of the test's own. Its service folder may install the stand-in logger: this test
// binary run again with the child test below, which writes the record it was handed to a file.
class PrivateBus {
 public:
  static constexpr const char* kConnection = "zm-private-test-bus";

  explicit PrivateBus(bool installLogger) {
    const QString services = dir_.path() + "/services";
    QDir().mkpath(services);
    importedPath = dir_.path() + "/imported.adi";
    writeFile(dir_.path() + "/bus.conf",
              QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:path=%1/socket</listen>"
                             "<auth>EXTERNAL</auth><servicedir>%2</servicedir>"
                             "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                  .arg(dir_.path(), services));
    if (installLogger)
      writeFile(services + "/com.brambleworks.Lorvex.service",
                QStringLiteral("[D-BUS Service]\nName=com.brambleworks.Lorvex\nExec=%1 --gtest_filter=LoggerStandInChild.TakesOneImport\n")
                    .arg(QString::fromStdString(test::selfPath())));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZM_LOGGER_CHILD_OUT", importedPath);  // the activated child inherits the daemon's environment
    daemon_.setProcessEnvironment(env);
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {"--config-file=" + dir_.path() + "/bus.conf", "--nofork", "--nopidfile", "--print-address=1"});
    if (!daemon_.waitForStarted(5000) || !daemon_.waitForReadyRead(5000)) return;
    const QString address = QString::fromUtf8(daemon_.readLine()).trimmed();
    connected = QDBusConnection::connectToBus(address, kConnection).isConnected();
  }
  ~PrivateBus() {
    QDBusConnection::disconnectFromBus(kConnection);
    daemon_.terminate();
    daemon_.waitForFinished(5000);
  }
  QString imported() const {
    QFile f(importedPath);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  bool connected = false;
  QString importedPath;

 private:
  static void writeFile(const QString& path, const QString& text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.toUtf8());
  }
  QTemporaryDir dir_;
  QProcess daemon_;
};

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
  test::LogCapture log;
  services.lorvex = std::make_shared<BusLorvexPeer>();
  // The version is read at the start, without waiting; the logging uses its answer.
  EXPECT_TRUE(processEventsUntil([&] { return log.contains("Lorvex:Version [6.16]"); }));
  LogWindowController window = rig.controller(std::move(services));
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

TEST(LoggerLookup, ASlowLoggerHoldsNothingAndTheCacheIsReadAgainASecondAfterItsAnswer) {
  ZM_REQUIRE_SESSION_BUS();
  StandIn lorvex("6.16");
  ASSERT_TRUE(lorvex.registered);
  lorvex.peer.holdLookups = true;
  test::LogWindowRig rig;
  LogWindowServices services = rig.services();
  services.lorvex = std::make_shared<BusLorvexPeer>();
  LogWindowController window = rig.controller(std::move(services));
  window.fields().lookupInLorvex = true;
  window.fields().call = "n0new";
  test::LogCapture log;
  window.logWindow_Lookup();
  // Back at once, both questions still with the logger.
  EXPECT_EQ(window.fields().status, "Not found in cache");
  EXPECT_TRUE(lorvex.lookups().isEmpty());
  EXPECT_TRUE(rig.urls.empty());
  // Meanwhile the logger writes the reply into its cache, then answers.
  ASSERT_TRUE(QFile::copy(QString(ZM_FIXTURES_DIR) + "/contacts/callbook/qrz_k1abc.xml",
                          rig.cachePath + "/Cached QRZ XML/N0NEW.xml"));
  lorvex.peer.holdLookups = false;
  EXPECT_TRUE(processEventsUntil([&] { return log.count("lookupInLorvex:[N0NEW] result: looked up") == 2; }));
  EXPECT_EQ(lorvex.lookups(), (QStringList{"N0NEW", "N0NEW"}));
  // The second look at the cache is a delayed task on the main queue.
  EXPECT_TRUE(processEventsUntil([&] {
    mainQueue().pump();
    return window.fields().firstName == "Anna M";
  }));
  EXPECT_EQ(window.fields().status, "");
}

TEST(LoggerLookup, TheLoggersAnswerIsLoggedEscapedAndOnlyWhenItIsAText) {
  // A reply holding a line break would forge a log line; one of bytes would write control bytes.
  ZM_REQUIRE_SESSION_BUS();
  const struct {
    QString text;
    QByteArray bytes;
    std::string line;
  } cases[] = {
      {"looked\nup\n", {}, "lookupInLorvex:[N0NEW] result: looked\\nup\\n"},
      {"looked\nup\x01\u2028x", {}, "lookupInLorvex:[N0NEW] result: looked\\nup\\x01\\u2028x"},
      {{}, QByteArray("bytes\n\x1b[2J"), "Lorvex:Lookup:dropped an answer from"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    StandIn lorvex("6.16");
    ASSERT_TRUE(lorvex.registered);
    lorvex.peer.lookupAnswer = c.text;
    lorvex.peer.lookupBytes = c.bytes;
    test::LogWindowRig rig;
    LogWindowServices services = rig.services();
    services.lorvex = std::make_shared<BusLorvexPeer>();
    LogWindowController window = rig.controller(std::move(services));
    window.fields().lookupInLorvex = true;
    window.fields().call = "n0new";
    test::LogCapture log;
    window.logWindow_Lookup();
    EXPECT_TRUE(processEventsUntil([&] { return log.contains(c.line); })) << testing::PrintToString(log.lines());
    for (const std::string& l : log.lines()) {
      EXPECT_EQ(l.find('\n'), std::string::npos) << l;
      EXPECT_EQ(l.find('\x1b'), std::string::npos) << l;
      EXPECT_EQ(l.find('\x01'), std::string::npos) << l;
    }
    if (!c.bytes.isEmpty()) {
      EXPECT_TRUE(processEventsUntil([&] { return log.contains("lookupInLorvex:[N0NEW]"); }));
    }
  }
}

TEST(LoggerLookup, TheLoggersAnswerIsBoundedInUtf8Bytes) {
  // Two-byte characters: a text under the bound in characters can be over it in bytes.
  ZM_REQUIRE_SESSION_BUS();
  const QString e(1, QChar(0x00e9));
  const struct {
    QString text;
    const char* refusal;  // empty when taken
  } cases[] = {
      {e.repeated(32768), ""},
      {e.repeated(32768) + "a", "65537 bytes"},
      {e.repeated(60000), "120000 bytes"},
      {QString(65536, 'a'), ""},
      {QString(65537, 'a'), "65537 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    StandIn lorvex("6.16");
    ASSERT_TRUE(lorvex.registered);
    lorvex.peer.lookupAnswer = c.text;
    test::LogWindowRig rig;
    LogWindowServices services = rig.services();
    services.lorvex = std::make_shared<BusLorvexPeer>();
    LogWindowController window = rig.controller(std::move(services));
    window.fields().lookupInLorvex = true;
    window.fields().call = "n0new";
    test::LogCapture log;
    window.logWindow_Lookup();
    // Asked twice: before and after the cache is read.
    ASSERT_TRUE(processEventsUntil([&] { return log.count("lookupInLorvex:[N0NEW]") == 2; }));
    const std::string taken = "lookupInLorvex:[N0NEW] result: " + c.text.toStdString();
    if (*c.refusal) {
      EXPECT_EQ(log.count(std::string("Lorvex:Lookup dropped, the answer is ") + c.refusal + " long"), 2);
      EXPECT_EQ(log.count("lookupInLorvex:[N0NEW] result:"), 0);
    } else {
      EXPECT_EQ(log.count(taken), 2);
      EXPECT_EQ(log.count("Lorvex:Lookup dropped"), 0);
    }
  }
}

TEST(LoggingHandOver, OlderVersionGetsTheImportCall) {
  ZM_REQUIRE_SESSION_BUS();
  StandIn lorvex("6.10");
  ASSERT_TRUE(lorvex.registered);
  test::LogWindowRig rig;
  LogWindowServices services = rig.services();
  test::LogCapture log;
  services.lorvex = std::make_shared<BusLorvexPeer>();
  EXPECT_TRUE(processEventsUntil([&] { return log.contains("Lorvex:Version [6.10]"); }));
  LogWindowController window = rig.controller(std::move(services));
  fillContact(window.fields());
  ASSERT_TRUE(window.logWindow_LogIt());
  // The import answers later; the window waits for nothing meanwhile.
  EXPECT_EQ(window.fields().status, "QSO with K1ABC logged");
  EXPECT_TRUE(processEventsUntil([&] { return window.fields().status == "QSO with K1ABC sent to Lorvex"; }));
  const QStringList imports = lorvex.imports();
  ASSERT_EQ(imports.size(), 1);
  EXPECT_EQ(imports[0], rig.ownLog());
  EXPECT_TRUE(imports[0].contains("said hi"));
  EXPECT_EQ(rig.notes().size(), 1u);
}

TEST(LoggingHandOver, NoLoggerOnTheBusKeepsTheContactInTheOwnLog) {
  // A bus where the logger is neither running nor installed.
  PrivateBus bus(false);
  ASSERT_TRUE(bus.connected) << "dbus-daemon with a private configuration";
  test::LogWindowRig rig;
  LogWindowServices services = rig.services();
  services.lorvex = std::make_shared<BusLorvexPeer>(PrivateBus::kConnection);
  LogWindowController window = rig.controller(std::move(services));
  fillContact(window.fields());
  test::LogCapture log;
  ASSERT_TRUE(window.logWindow_LogIt());
  EXPECT_TRUE(processEventsUntil([&] { return log.contains("logWindow_LogIt:Lorvex not running, QSO with K1ABC kept in "); }));
  EXPECT_EQ(rig.ownLog().count("<EOR>"), 1);
  EXPECT_EQ(window.fields().status, "QSO with K1ABC logged");
  EXPECT_EQ(rig.notes().size(), 1u);
}

TEST(LoggingHandOver, LoggerNotRunningIsStartedByTheBusAndTakesTheContact) {
  PrivateBus bus(true);
  ASSERT_TRUE(bus.connected) << "dbus-daemon with a private configuration";
  auto peer = std::make_shared<BusLorvexPeer>(PrivateBus::kConnection);
  ASSERT_FALSE(peer->isRunning(nullptr));
  test::LogWindowRig rig;
  LogWindowServices services = rig.services();
  services.lorvex = peer;
  LogWindowController window = rig.controller(std::move(services));
  fillContact(window.fields());
  ASSERT_TRUE(window.logWindow_LogIt());
  EXPECT_EQ(window.fields().status, "QSO with K1ABC logged") << "kept locally at once";
  EXPECT_TRUE(processEventsUntil([&] { return window.fields().status == "QSO with K1ABC sent to Lorvex"; }, 15000))
      << window.fields().status.toStdString();
  // The started logger writes down what it took once it has answered.
  EXPECT_TRUE(processEventsUntil([&] { return !bus.imported().isEmpty(); }));
  EXPECT_EQ(bus.imported(), rig.ownLog());
  EXPECT_TRUE(bus.imported().contains("said hi")) << "an older or unknown logger gets the texts without quotes";
  EXPECT_EQ(rig.ownLog().count("<EOR>"), 1);
  EXPECT_EQ(rig.notes().size(), 1u);
}

// The program with a logger that appears after the start and then hangs on its version: logging
// waits for nothing (the version not yet known counts as an older logger), and the version read
// when the logger appeared is used as soon as it answers.
TEST(LoggingHandOverInProgram, ALoggerHungOnItsVersionHoldsNothingAndItsVersionIsReadWhenItAppears) {
  ZM_REQUIRE_SESSION_BUS();
  test::TempHome home;
  test::LogCapture log;
  Composition program;
  ASSERT_TRUE(program.launch({}));
  program.openWindows();
  LogWindow* window = program.contacts()->window.get();
  ASSERT_NE(window, nullptr);
  program.contacts()->logWindow->logWindow_activate();

  StandIn lorvex("6.16", true);
  ASSERT_TRUE(lorvex.registered);
  test::settle(300);  // the program sees the name appear and asks for the version
  QVariantMap received;
  const int token = bus::addObserver(kLoggedQsoNotification,
                                     [&](const QString&, const QString&, const QVariantMap& info) { received = info; });
  ASSERT_GT(token, 0);
  window->field("logWindow_call")->setText("K1ABC");
  window->field("logWindow_comments")->setText("said \"hi\"");
  QElapsedTimer click;
  click.start();
  window->logButton()->click();
  EXPECT_LT(click.elapsed(), 1000) << "the log button waited for the logger";
  EXPECT_EQ(window->field("logWindow_status")->text(), "QSO with K1ABC logged");
  EXPECT_FALSE(log.contains("appVersionRunning:Lorvex Version 6.16"));

  lorvex.releaseVersion();
  EXPECT_TRUE(test::waitFor([&] { return log.contains("Lorvex:Version [6.16]"); }, std::chrono::seconds(5)));
  // The first contact went by the import call, as to an older logger.
  EXPECT_TRUE(test::waitFor([&] { return lorvex.imports().size() == 1; }, std::chrono::seconds(5)));
  EXPECT_TRUE(lorvex.imports()[0].contains("said hi"));

  window->field("logWindow_call")->setText("K2DEF");
  window->logButton()->click();
  EXPECT_TRUE(test::waitFor([&] { return !received.isEmpty(); }, std::chrono::seconds(5)));
  bus::removeObserver(token);
  EXPECT_TRUE(log.contains("appVersionRunning:Lorvex Version 6.16 is running"));
  EXPECT_EQ(received.value("call").toString(), "K2DEF");
  EXPECT_TRUE(received.value("qso").toString().contains("said \"hi\""));
  EXPECT_EQ(lorvex.imports().size(), 1);
  EXPECT_EQ(window->field("logWindow_status")->text(), "QSO with K2DEF sent to Lorvex");
  program.shutDown();
}

// A callbook name from the logger's cache holding line breaks, looked up and then logged: the
// debug log keeps one line per entry, so no text of the contact starts a line of its own.
TEST(LoggingHandOverInProgram, ForgedCallbookTextNeverStartsADebugLogLine) {
  ZM_REQUIRE_SESSION_BUS();
  test::TempHome home;
  const QString cached = paths::lorvexCacheFolder() + "/Cached QRZ XML/";
  ASSERT_TRUE(QDir().mkpath(cached));
  QFile fixture(QString(ZM_FIXTURES_DIR) + "/contacts/callbook/qrz_k1abc.xml");
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  QByteArray reply = fixture.readAll();
  const QByteArray forged = "2026-12-18 10:00:00.000 zelmora[1] FORGED";
  reply.replace("<fname>Anna M</fname>", "<fname>Anna&#10;" + forged + "&#13;&#x2028;" + forged + "</fname>");
  reply.replace("<addr1>12 Elm Street</addr1>", "<addr1>12 Elm Street&#10;" + forged + "</addr1>");
  QFile file(cached + "K1ABC.xml");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(reply);
  file.close();

  StandIn lorvex("6.16");
  ASSERT_TRUE(lorvex.registered);
  test::LogCapture log;
  QString debugLog;
  {
    Composition program;
    ASSERT_TRUE(program.launch({}));
    program.openWindows();
    // The program writes its standard error, and so every log line, into this run's debug log.
    debugLog = program.shell().startUp.paths().debugLogFilePath;
    ASSERT_FALSE(debugLog.isEmpty());
    ASSERT_TRUE(test::waitFor([&] { return log.contains("Lorvex:Version [6.16]"); }, std::chrono::seconds(5)));
    LogWindow* window = program.contacts()->window.get();
    ASSERT_NE(window, nullptr);
    program.contacts()->logWindow->logWindow_activate();
    window->field("logWindow_call")->setText("K1ABC");
    window->lookupButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return program.contacts()->logWindow->fields().firstName.contains("FORGED"); }));
    window->logButton()->click();
    ASSERT_TRUE(test::waitFor([&] { return log.contains("logWindow_LogIt:sending distributed Notification"); }));
    program.shutDown();
  }

  QFile written(debugLog);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(written.readAll());
  const QRegularExpression stamped(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\S+\\[%1\\] ")
                                       .arg(QCoreApplication::applicationPid()));
  int forgedLines = 0;
  // Line feeds, carriage returns and the Unicode line separator all end a line for some reader.
  for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\\n\\r\\x{2028}]")))) {
    if (!line.contains("FORGED")) continue;
    ++forgedLines;
    EXPECT_TRUE(stamped.match(line).hasMatch()) << line.toStdString();
  }
  EXPECT_GE(forgedLines, 1);
  const QString sending = QStringLiteral("logWindow_LogIt:sending distributed Notification:call:[K1ABC] adif:[");
  EXPECT_TRUE(text.contains(sending)) << text.toStdString();
  // The contact's line breaks are in the line, escaped (the ADIF record carries no U+2028).
  EXPECT_TRUE(text.contains("Anna\\n" + QString::fromLatin1(forged) + "\\r")) << text.toStdString();
  EXPECT_TRUE(text.contains("12 Elm Street\\n" + QString::fromLatin1(forged) + "\\r\\n")) << text.toStdString();
}

// The logger the private bus starts: serves one import and writes what it got.
TEST(LoggerStandInChild, TakesOneImport) {
  const char* out = std::getenv("ZM_LOGGER_CHILD_OUT");
  const char* address = std::getenv("DBUS_STARTER_ADDRESS");
  if (!out || !address) GTEST_SKIP() << "started by the private bus of LoggingHandOver.LoggerNotRunningIs...";
  QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(address), "starter");
  ASSERT_TRUE(bus.isConnected());
  StandInPresence presence("6.10");
  StandInLorvex peer;
  ASSERT_TRUE(bus.registerObject(StandIn::kAppPathText, &presence, QDBusConnection::ExportAllProperties));
  ASSERT_TRUE(bus.registerObject(kLorvexPath, &peer, QDBusConnection::ExportAllSlots));
  ASSERT_TRUE(bus.registerService(bus::serviceName(kLorvexProgram)));
  ASSERT_TRUE(processEventsUntil([&] { return !peer.imports.isEmpty(); }, 10000));
  QFile file(QString::fromLocal8Bit(out));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(peer.imports.first().toUtf8());
  file.close();
  processEventsUntil([] { return false; }, 200);  // the reply is surely out before the exit
}

}  // namespace
}  // namespace zm
