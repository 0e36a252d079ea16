// Element downloads against a loopback HTTP server: the newer-file check by Last-Modified, a stored
// download that reloads the catalogue, and the refusals (404, HTML, oversized, non-http) that leave
// the user's element file as it was.

#include "shell/AppShell.h"
#include "foundation/ui/Alerts.h"
#include "orbit/control/ElementDownloadController.h"
#include "orbit/control/OrbitController.h"
#include "orbit/catalogue/ElementDownload.h"
#include "platform/Http.h"
#include "platform/dispatch/MainQueue.h"
#include "tests/app/ShellFixture.h"
#include "tests/support/FakeElementDownloads.h"
#include "tests/support/FixtureFiles.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace zm {
namespace {

using test::catalogueSets;
using test::readFile;
using test::writeFile;

// python's http.server on 127.0.0.1 and a port of the system's choosing; Last-Modified is the
// served file's modification time.
class LoopbackServer {
 public:
  // Waits for the server's startup line and takes the port from it. The wait is at most 100 rounds
  // of 100 ms, about ten seconds. If no port is printed, port_ stays 0, which the tests assert
  // against before they use url().
  explicit LoopbackServer(const QString& root) {
    process_.setProgram(QStringLiteral("/usr/bin/python3"));
    // Without -u Python would hold the startup line in its buffer, since its output is a pipe
    // here, and the loop below would find no port.
    process_.setArguments({"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", root});
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start();
    QByteArray out;
    const QRegularExpression portLine(QStringLiteral("port (\\d+)"));
    for (int i = 0; i < 100 && port_ == 0; ++i) {
      process_.waitForReadyRead(100);
      // Output is gathered across reads because the startup line may arrive in pieces or behind
      // other text.
      out += process_.readAll();
      const auto m = portLine.match(QString::fromUtf8(out));
      if (m.hasMatch()) port_ = m.captured(1).toInt();
    }
  }
  ~LoopbackServer() {
    // The server runs until it is killed. The wait lets the process end before QProcess is
    // destroyed.
    process_.kill();
    process_.waitForFinished(3000);
  }
  int port() const { return port_; }
  QString url(const QString& file) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(file); }

 private:
  QProcess process_;
  int port_ = 0;
};

// Drives an ElementDownloadController on a faked shell, with a three-set catalogue already loaded
// from the user's file. Tests put a body on the loopback server with serve(), start a download,
// and let waitDone() pump the main queue until it ends. Alerts, the call log and the stored
// defaults then show the outcome.
class DownloadTest : public ::testing::Test {
 protected:
  DownloadTest() {
    QDir root(home.path());
    for (const char* d : {"data", "resources", "prefs", "www"}) root.mkpath(d);
    paths.dataPath = home.file("data");
    paths.resourcesPath = home.file("resources");
    paths.userKepsPath = home.file("prefs/Kepler.dat");
    paths.userModesPath = home.file("prefs/Modes.dat");
    // Answers each alert at once with button 0 and records it as "message|text", so no test stops
    // at a dialog.
    ui::setAlertResponder([this](const QString& message, const QString& text) {
      alerts << message + "|" + text;
      return 0;
    });
    // The paths must be filled in before this, as the shell is built from them.
    rig = std::make_unique<test::FakeShell>(&calls, paths);
    shell = &rig->shell;
    downloads = std::make_unique<ElementDownloadController>(rig->core, rig->orbit, rig->speech, autoUpdate, downloadViews);
    // The host holds a plain pointer to the controller, so the destructor clears it before the
    // controller goes.
    rig->catalogueHost.downloads = downloads.get();
    writeFile(paths.userKepsPath, catalogueSets(3));
    rig->orbit.loadKeps(paths.userKepsPath, true);
    // Read after the load, so a later difference from these bytes comes from a download and not
    // from the setup.
    before = readFile(paths.userKepsPath);
  }
  // Teardown order matters: the host's pointer is cleared, the controller destroyed, and work left
  // on the queues run while the shell still exists. The alert responder goes last, because it
  // captures this fixture and the queued work may still raise an alert.
  ~DownloadTest() override {
    rig->catalogueHost.downloads = nullptr;
    downloads.reset();
    shell->drainQueues();
    mainQueue().pump();
    rig.reset();
    ui::setAlertResponder(nullptr);
  }

  // Serves the file under the AMSAT replacement address, with the given modification time.
  QString serve(const QString& name, const QByteArray& body, const QDateTime& modified) {
    const QString path = home.file("www/" + name);
    writeFile(path, body);
    // setFileTime needs an open file, and ReadWrite opens it without truncating the body. The time
    // is set after the write, which would otherwise leave the current time as Last-Modified.
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.setFileTime(modified, QFileDevice::FileModificationTime);
    const QString url = server->url(name);
    // The line end is part of the test data: the reader of the replacement file has to strip both
    // CR and LF before using the address.
    writeFile(paths.dataPath + "/amsat_tle.dat", url.toUtf8() + "\r\n");
    return url;
  }

  // The test's own thread stands in for the main loop, so completions queued for it run only when
  // pumped here. After 30 seconds the loop gives up and the assertion fails. That assertion
  // returns only from this helper, and the calling test goes on.
  void waitDone() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (downloads->downloading() && std::chrono::steady_clock::now() < end) {
      mainQueue().pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    mainQueue().pump();  // the notifications show on the main queue
    ASSERT_FALSE(downloads->downloading());
  }

  test::TempHome home;
  AppPaths paths;
  test::CallLog calls;
  std::unique_ptr<test::FakeShell> rig;
  AppShell* shell = nullptr;  // the rig's
  // The two fakes are declared ahead of downloads, which takes them in its constructor, so they
  // also outlive it.
  test::FakeAutoUpdateSettings autoUpdate{&calls};
  test::FakeElementDownloadViews downloadViews{&calls};
  std::unique_ptr<ElementDownloadController> downloads;
  std::unique_ptr<LoopbackServer> server = std::make_unique<LoopbackServer>(home.file("www"));
  QStringList alerts;
  QByteArray before;
};

// Whole seconds, because an HTTP date carries no fraction and the tests compare this value for
// equality with the date that came back from the server.
const QDateTime kServerTime(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);

// kepSourceToURL returns the address and writes the source's name through its second argument.
// Source 1 is Amsat and 2 is Celestrak. An unknown source returns an empty address.
TEST(ElementSources, AddressFromReplacementFileOrDefault) {
  test::TempHome home;
  const QString data = home.path();
  QString name;
  // An empty file falls back to the default address; the name still says Amsat.
  writeFile(data + "/amsat_tle.dat", "");
  EXPECT_EQ(keps::kepSourceToURL(1, name, data), keps::defaultSourceURL(1));
  EXPECT_EQ(name, "Amsat");
  writeFile(data + "/amsat_tle.dat", "https://example.invalid/x.txt\r\n");
  EXPECT_EQ(keps::kepSourceToURL(1, name, data), "https://example.invalid/x.txt");
  EXPECT_TRUE(keps::kepSourceToURL(2, name, data).endsWith("/NORAD/elements/amateur.txt"));
  EXPECT_EQ(name, "Celestrak");
  // Preset so that the check below can tell an untouched name from one that was cleared.
  name = "kept";
  EXPECT_TRUE(keps::kepSourceToURL(0, name, data).isEmpty());
  EXPECT_EQ(name, "kept");
}

// The server's time comes first, the stored one second. Only a strictly later server time is
// newer: 12:00:01 against 12:00:00 is, 12:00:00 against itself is not. If either time is missing
// the answer is true, so an unknown date leads to a download rather than to stale elements.
TEST(ElementSources, NewerDecision) {
  const QDateTime t = kServerTime;
  EXPECT_FALSE(keps::serverFileIsNewer(t, t));
  EXPECT_TRUE(keps::serverFileIsNewer(t.addSecs(1), t));
  EXPECT_FALSE(keps::serverFileIsNewer(t.addSecs(-1), t));
  EXPECT_TRUE(keps::serverFileIsNewer(t, std::nullopt));
  EXPECT_TRUE(keps::serverFileIsNewer(std::nullopt, t));
  EXPECT_EQ(keps::fileTimeText(t), "2026/03/01 12:00 UTC");
}

TEST(Http, RefusesOtherSchemes) {
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "127.0.0.1/x", ""}) {
    EXPECT_FALSE(httpUrlAllowed(url)) << url;
    // httpGet must fail by itself for these addresses, whether or not its caller asked
    // httpUrlAllowed first.
    EXPECT_FALSE(httpGet(url).ok) << url;
  }
  EXPECT_TRUE(httpUrlAllowed("https://host/x"));
}

TEST_F(DownloadTest, NewerOnServerByLastModified) {
  ASSERT_NE(server->port(), 0);
  serve("nasabare.txt", catalogueSets(2), kServerTime);
  EXPECT_TRUE(downloads->newerKepsOnServer(1));  // nothing stored yet
  shell->app.defaults().setValue("amsat_keps_server_mod_date", kServerTime);
  EXPECT_FALSE(downloads->newerKepsOnServer(1));  // equal
  // One second older than the served file is enough to make the server's copy newer.
  shell->app.defaults().setValue("amsat_keps_server_mod_date", kServerTime.addSecs(-1));
  EXPECT_TRUE(downloads->newerKepsOnServer(1));
  // A 404 gives no date to compare, and the answer is then true, as in NewerDecision with a
  // missing server time.
  writeFile(paths.dataPath + "/amsat_tle.dat", server->url("missing.txt").toUtf8());
  EXPECT_TRUE(downloads->newerKepsOnServer(1));  // no answer
}

TEST_F(DownloadTest, StoredDownloadSetsLegendDateAndReloads) {
  ASSERT_NE(server->port(), 0);
  const QByteArray fresh = catalogueSets(5, 10);
  serve("nasabare.txt", fresh, kServerTime);
  test::LogCapture log;
  // The second argument chooses how the result is told: true raises an alert, false uses a
  // notification or speech.
  ASSERT_TRUE(downloads->downloadKepsFromKepSource(1, true));
  EXPECT_TRUE(shell->app.program_reloading);
  EXPECT_FALSE(downloads->downloadKepsFromKepSource(1, true));  // one at a time
  waitDone();
  EXPECT_FALSE(shell->app.program_reloading);
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts[0], "Keplerian elements downloaded|Download(Overwrite) Amsat keps\nServer:2026/03/01 12:00 UTC");
  EXPECT_EQ(shell->app.defaults().stringForKey("site_keps_date"), "Amsat 2026/03/01 12:00 UTC");
  EXPECT_EQ(shell->app.defaults().value("amsat_keps_server_mod_date").toDateTime(), kServerTime);
  EXPECT_TRUE(calls.has("loadTableTracklist"));
  const auto all = shell->app.allSatellitesArray("test");
  ASSERT_TRUE(all);
  // The name comes from the first line of the served data: mid(2) skips the two characters in
  // front of it, and trimmed() drops any padding.
  EXPECT_TRUE(shell->app.findSatellite(QString::fromUtf8(fresh.split('\n')[0].mid(2)).trimmed()));
  EXPECT_TRUE(log.contains("downloadKepsFromKepSource:program reloaded"));
  // Once stored, the same server file is no longer newer.
  EXPECT_FALSE(downloads->newerKepsOnServer(1));
}

TEST_F(DownloadTest, SpeechAnnouncesSuccessInsteadOfShowing) {
  ASSERT_NE(server->port(), 0);
  serve("nasabare.txt", catalogueSets(2, 4), kServerTime);
  // With speech on, a successful background download is announced and its notification left out. A
  // failed one gives both, as the 404 step of the next test shows.
  shell->app.getSiteRec().wants_speech = true;
  ASSERT_TRUE(downloads->downloadKepsFromKepSource(1, false));
  waitDone();
  EXPECT_TRUE(alerts.isEmpty());
  EXPECT_TRUE(calls.has("announce:keplerian elements downloaded from Amsat."));
  EXPECT_EQ(calls.count("notify:Keps Downloaded:Download(Overwrite) Amsat keps\nServer:2026/03/01 12:00 UTC"), 0);
}

TEST_F(DownloadTest, RefusedRepliesLeaveTheUserFile) {
  ASSERT_NE(server->port(), 0);
  struct Case {
    const char* file;
    QByteArray body;
    qint64 cap;
    const char* shown;
  };
  // The 1 << 20 cap (1,048,576 bytes) is far above the first two bodies, so those are refused for
  // their content. Forty sets hold eighty element lines of 69 characters, 5,520 bytes without the
  // names, so the 1,024-byte cap cuts the third off and it is reported as a failed connection.
  const Case cases[] = {
      {"page.html", "<html><body>Not here</body></html>\n", 1 << 20, "Download keps invalid!"},
      {"empty.txt", "", 1 << 20, "Download keps invalid!"},
      {"big.txt", catalogueSets(40), 1024, "Connection failed"},
  };
  for (const Case& c : cases) {
    serve(c.file, c.body, kServerTime);
    downloads->httpOptions.maxBodyBytes = c.cap;
    // Emptied for each case, so that a count of one means one alert for this reply.
    alerts.clear();
    ASSERT_TRUE(downloads->downloadKepsFromKepSource(1, true)) << c.file;
    waitDone();
    EXPECT_EQ(readFile(paths.userKepsPath), before) << c.file;
    ASSERT_EQ(alerts.size(), 1) << c.file;
    EXPECT_TRUE(alerts[0].startsWith(c.shown)) << c.file << " " << alerts[0].toStdString();
    // No server date may be kept for a refused file, or the next check would take it as already
    // stored and skip it.
    EXPECT_FALSE(shell->app.defaults().contains("amsat_keps_server_mod_date")) << c.file;
  }
  // A 404 without display: a notification, announced too with speech on; the old file reloaded.
  writeFile(paths.dataPath + "/amsat_tle.dat", server->url("gone.txt").toUtf8());
  shell->app.getSiteRec().wants_speech = true;
  ASSERT_TRUE(downloads->downloadKepsFromKepSource(1, false));
  waitDone();
  EXPECT_EQ(readFile(paths.userKepsPath), before);
  EXPECT_TRUE(calls.has("announce:keplerian element download failed."));
  bool notified = false;
  // rfind with position 0 tests for a prefix, so the rest of the notification's text is left open.
  for (const auto& c : calls.calls()) notified |= c.rfind("notify:Connection failed!:HTTP status 404", 0) == 0;
  EXPECT_TRUE(notified);
  EXPECT_TRUE(shell->app.findSatellite("VANGUARD 2"));  // the previous catalogue is back
}

TEST_F(DownloadTest, NonHttpAddressAndInvalidSourceDownloadNothing) {
  // The address names a file that exists and holds valid elements, so the failure comes from the
  // scheme and not from a missing or bad file.
  writeFile(paths.dataPath + "/amsat_tle.dat", "file://" + paths.userKepsPath.toUtf8());
  // The call still returns true: the refusal is reported later, through the same path as a failed
  // connection.
  ASSERT_TRUE(downloads->downloadKepsFromKepSource(1, true));
  waitDone();
  EXPECT_EQ(readFile(paths.userKepsPath), before);
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_TRUE(alerts[0].startsWith("Connection failed|"));
  // Menu tags other than 3 and 4 beep and start nothing.
  downloads->startDownloadingURL(7);
  // Exactly one beep in the whole test, so the refused file address above did not beep either.
  EXPECT_EQ(calls.count("beep"), 1);
  EXPECT_FALSE(downloads->downloading());
  EXPECT_FALSE(shell->app.program_reloading);
}

}  // namespace
}  // namespace zm

namespace zm {
namespace {

TEST_F(DownloadTest, ShellCheckNeverWaitsAndDownloadsInTheBackground) {
  ASSERT_NE(server->port(), 0);
  serve("nasabare.txt", catalogueSets(4, 20), kServerTime);
  ElementUpdatesPort& updates = downloads->updatesPort();
  EXPECT_FALSE(updates.autoUpdateKepsEnabled());
  shell->app.defaults().setValue("auto_update_keps", true);
  EXPECT_TRUE(updates.autoUpdateKepsEnabled());
  // The check returns at once and asks the server on the download queue; the answer comes on the
  // main queue.
  std::optional<bool> answer;
  updates.newerKepsOnServer([&answer](bool newer) { answer = newer; });
  // Nothing has pumped the main queue yet, so an answer here would mean the callback had run
  // inside the call.
  EXPECT_FALSE(answer.has_value());
  // One deadline covers both loops of this test; waitDone() then starts its own.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!answer && std::chrono::steady_clock::now() < end) {
    mainQueue().pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(*answer) << "nothing was stored yet";
  updates.showAutoUpdateText(QStringLiteral("Updating"));
  updates.downloadKeps();
  // The date appears only once a file is stored, so this wait holds even if the download has not
  // begun when downloadKeps returns. Waiting on downloading() alone could end too early.
  while (!shell->app.defaults().contains("amsat_keps_server_mod_date") && std::chrono::steady_clock::now() < end) {
    mainQueue().pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  waitDone();
  EXPECT_TRUE(calls.has("showAutoUpdateText:Updating"));
  EXPECT_NE(readFile(paths.userKepsPath), before);
  EXPECT_TRUE(calls.has("notify:Keps Downloaded:Download(Overwrite) Amsat keps\nServer:2026/03/01 12:00 UTC"));
  // The import's legend goes through the same store.
  rig->orbit.views().setKepsLegend("Import", "2026/01/01 00:00 UTC");
  EXPECT_EQ(shell->app.defaults().stringForKey("site_keps_date"), "Import 2026/01/01 00:00 UTC");
  // The legend is stored at once, but its display is queued, so it shows only after this pump.
  mainQueue().pump();
  EXPECT_TRUE(calls.has("showKepsDate:Import 2026/01/01 00:00 UTC"));
}

}  // namespace
}  // namespace zm

#include "app/Composition.h"
#include "orbit/ui/ElementCommands.h"

#include <QAction>
#include <QLabel>

namespace zm {
namespace {

// The download commands and the automatic-update switch of the program's "Satellite" menu.
class ProgramDownloadTest : public ::testing::Test {
 protected:
  // Builds and launches the whole program. The update check is switched off and the alert
  // responder set before launch, so that startup neither asks for updates nor stops at a dialog. A
  // failed assertion here skips the test body, but TearDown still runs.
  void SetUp() override {
    program = std::make_unique<Composition>();
    AppShell& shell = program->shell();
    shell.defaults.setValue("check_for_updates", false);
    ui::setAlertResponder([this](const QString& message, const QString& text) {
      alerts << message + "|" + text;
      // Read at the time of the alert, so a test can choose the button by setting alertAnswer
      // before it triggers an action.
      return alertAnswer;
    });
    ASSERT_TRUE(program->launch({}));
    program->openWindows();
    mainQueue().pump();
    ASSERT_NE(server.port(), 0);
    QDir().mkpath(home.file("www"));
    QDir().mkpath(shell.app.dataPath());
  }
  void TearDown() override {
    program->shutDown();
    program.reset();
    mainQueue().pump();
    // Removed after the last pump, since work run there could still raise an alert and the
    // responder captures this fixture.
    ui::setAlertResponder(nullptr);
  }
  // Serves the body as the source's file and points the source's replacement file at it.
  void serve(const QString& sourceFile, const QString& name, const QByteArray& body) {
    const QString path = home.file("www/" + name);
    writeFile(path, body);
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    f.setFileTime(kServerTime, QFileDevice::FileModificationTime);
    writeFile(program->shell().app.dataPath() + "/" + sourceFile, server.url(name).toUtf8() + "\n");
  }
  // Returns quietly when the 30 seconds run out; the expectations after each call are what report
  // it.
  void waitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < end) {
      mainQueue().pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    mainQueue().pump();
  }

  test::TempHome home;
  LoopbackServer server{home.file("www")};
  std::unique_ptr<Composition> program;
  QStringList alerts;
  int alertAnswer = 0;
};

TEST_F(ProgramDownloadTest, DownloadNowFromEitherSource) {
  ElementCommands& commands = *program->elementCommands();
  AppShell& shell = program->shell();
  serve("amsat_tle.dat", "nasabare.txt", catalogueSets(6, 30));
  commands.downloadAmsatAction()->trigger();
  // If trigger() had started nothing this would return at once, and the alert count below would
  // catch it.
  waitFor([&] { return !program->downloads().downloading(); });
  ASSERT_EQ(alerts.size(), 1) << alerts.join("\n").toStdString();
  EXPECT_TRUE(alerts[0].startsWith("Keplerian elements downloaded|Download(Overwrite) Amsat keps"));
  EXPECT_EQ(commands.keps_date()->text(), "Amsat 2026/03/01 12:00 UTC");
  // Six sets of three lines each: 6 * 3 = 18.
  EXPECT_EQ(readFile(shell.app.paths().userKepsPath).count('\n'), 18);
  EXPECT_EQ(shell.state.allSatellitesArray("test")->size(), 8u);  // and Sun and Moon

  // CelesTrak's address answers 404: shown, and the catalogue stays as it was.
  writeFile(shell.app.dataPath() + "/celestrak_tle.dat", server.url("gone.txt").toUtf8());
  alerts.clear();
  commands.downloadCelestrakAction()->trigger();
  waitFor([&] { return !program->downloads().downloading(); });
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_TRUE(alerts[0].startsWith("Connection failed|")) << alerts[0].toStdString();
  EXPECT_EQ(shell.state.allSatellitesArray("test")->size(), 8u);
  EXPECT_EQ(commands.keps_date()->text(), "Amsat 2026/03/01 12:00 UTC");
}

TEST_F(ProgramDownloadTest, AutomaticUpdateSwitchChoosesDownloadsAndArmsMidnight) {
  ElementCommands& commands = *program->elementCommands();
  AppShell& shell = program->shell();
  ASSERT_FALSE(commands.autoUpdateKepsCheckBox()->isChecked());
  EXPECT_FALSE(shell.loop.midnightActionScheduled());
  serve("celestrak_tle.dat", "amateur.txt", catalogueSets(4, 50));
  // Removed so that its presence further down proves the switch saved the settings.
  QFile::remove(shell.app.paths().userModesPath);
  alertAnswer = 1;  // the chooser's second button: "Celestrak" while AMSAT is the source
  commands.autoUpdateKepsCheckBox()->trigger();
  EXPECT_TRUE(commands.autoUpdateKepsCheckBox()->isChecked());
  EXPECT_TRUE(alerts.first().startsWith("Keplerian ELement Source|"));
  EXPECT_EQ(shell.defaults.integerForKey("auto_update_kep_source"), 2);
  // The fallback is the opposite of the expected value, so a missing key would fail; the check
  // after switching off passes true for the same reason.
  EXPECT_TRUE(shell.defaults.boolForKey("auto_update_keps", false)) << "stored with the settings";
  EXPECT_TRUE(QFile::exists(shell.app.paths().userModesPath)) << "the settings save rewrote the modes file";
  EXPECT_TRUE(shell.loop.midnightActionScheduled());
  EXPECT_FALSE(shell.kepTimeString().isEmpty()) << "the countdown shows";
  // The date alone may appear while the download is still finishing, and downloading() alone may
  // be false before it starts, so both are required.
  waitFor([&] { return shell.defaults.contains("celestrak_keps_server_mod_date") && !program->downloads().downloading(); });
  EXPECT_EQ(shell.defaults.value("celestrak_keps_server_mod_date").toDateTime(), kServerTime);
  EXPECT_EQ(commands.keps_date()->text(), "Celestrak 2026/03/01 12:00 UTC");
  // The four downloaded sets plus Sun and Moon.
  EXPECT_EQ(shell.state.allSatellitesArray("test")->size(), 6u);

  // Off: stored, and the countdown goes.
  commands.autoUpdateKepsCheckBox()->trigger();
  EXPECT_FALSE(shell.defaults.boolForKey("auto_update_keps", true));
  EXPECT_TRUE(shell.kepTimeString().isEmpty());
}

}  // namespace
}  // namespace zm

#include "platform/dispatch/VirtualScheduler.h"

namespace zm {
namespace {

// Runs the midnight action on a virtual clock against the real loopback server. The program is not
// launched, so the test sets the switch and arms the action itself.
TEST(ProgramMidnightUpdate, DownloadsNewerElementsAndArmsTheNextMidnight) {
  test::TempHome home;
  QDir().mkpath(home.file("www"));
  LoopbackServer server(home.file("www"));
  ASSERT_NE(server.port(), 0);
  VirtualScheduler clock;  // 2027-01-01 00:00 UTC
  // Set before the program is built, so that its timers are created on the virtual clock.
  setScheduler(&clock);
  {
    // The inner block destroys the program while the virtual clock is still the scheduler. The
    // clock is unset only after that, and goes last.
    Composition program;
    AppShell& shell = program.shell();
    QDir().mkpath(shell.app.dataPath());
    QDir().mkpath(QFileInfo(shell.app.paths().userKepsPath).path());
    // The file keeps its current modification time: with no date stored yet, any server date
    // counts as newer.
    writeFile(home.file("www/nasabare.txt"), catalogueSets(3));
    writeFile(shell.app.dataPath() + "/amsat_tle.dat", server.url("nasabare.txt").toUtf8());
    shell.defaults.setValue("auto_update_keps", true);
    shell.loop.scheduleMidnightAction();
    ASSERT_TRUE(shell.loop.midnightActionScheduled());
    // Capturing starts before the clock moves, because the action's log line is written as a
    // result of that advance.
    test::LogCapture log;
    // Past local midnight and the longest random wait after it.
    clock.advance(86400.0 + 301.0);
    // The virtual clock now stands still, but the download uses real sockets and takes real time,
    // so this deadline is measured on the steady clock.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!shell.defaults.contains("amsat_keps_server_mod_date") && std::chrono::steady_clock::now() < end) {
      mainQueue().pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    while (program.downloads().downloading() && std::chrono::steady_clock::now() < end) {
      mainQueue().pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(log.contains("doMidnightAction:delay:"));
    EXPECT_TRUE(shell.defaults.contains("amsat_keps_server_mod_date")) << "the newer file was downloaded";
    EXPECT_TRUE(shell.state.findSatellite("VANGUARD 2")) << "the catalogue holds the downloaded sets";
    EXPECT_TRUE(shell.loop.midnightActionScheduled()) << "the next midnight is armed";
    // The queues are emptied while the program still exists, so no leftover work runs against a
    // destroyed shell.
    program.shutDown();
    shell.drainQueues();
    mainQueue().pump();
  }
  setScheduler(nullptr);
}

}  // namespace
}  // namespace zm
