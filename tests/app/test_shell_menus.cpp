// The shell's menu commands as the operator reaches them in the running program: the check for
// updates with its "up to date" alert, the debug-log folder, the problem report handed to the mail
// client (or saved and its folder opened), the Speech item; and the report's head-and-tail cut.

#include "app/Composition.h"
#include "shell/ProblemReport.h"
#include "app/ui/MainWindow.h"
#include "app/ui/PreferencesWindow.h"
#include "foundation/ui/Alerts.h"
#include "tests/support/DesktopHelpers.h"
#include "tests/support/EventWaits.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

namespace zm {
namespace {

TEST(ProblemReportText, LongLogsAreCutToHeadAndTail) {
  // The lengths sit on both sides of the limit: a log of exactly the maximum is passed on whole,
  // and one character more is cut.
  struct Case {
    qsizetype length;
    bool cut;
  } cases[] = {{0, false}, {1000, false}, {kProblemReportMaxCharacters, false}, {kProblemReportMaxCharacters + 1, true},
               {30000000, true}};
  for (const Case& c : cases) {
    // Head, middle and tail are told apart by their letters.
    QString log(c.length, QChar('m'));
    // The first ten characters become h and the last ten t, with m between them, so a part taken
    // from the wrong place shows. An empty log has nothing to mark.
    if (c.length > 0) {
      log.replace(0, std::min<qsizetype>(c.length, 10), QString(std::min<qsizetype>(c.length, 10), 'h'));
      log.replace(c.length - std::min<qsizetype>(c.length, 10), std::min<qsizetype>(c.length, 10),
                  QString(std::min<qsizetype>(c.length, 10), 't'));
    }
    const QString text = debugLogReportText(log);
    if (!c.cut) {
      EXPECT_EQ(text, log) << c.length;
      continue;
    }
    // The size counts a million characters as one MB, with two decimals: the 30000000-character
    // log is announced as 30.00 MB.
    const QString notice = QString::asprintf("The Debug Log is %0.2f MB - too large to email.\n\nSending head and tail...\n\n",
                                             static_cast<double>(c.length) / 1000000.0);
    const QString separator = "\n\n* * * * * * *\n\n";
    // The total length is checked before the pieces, since the checks that follow find the
    // separator and the tail by position.
    ASSERT_EQ(text.size(), notice.size() + 2 * kProblemReportPartCharacters + separator.size()) << c.length;
    EXPECT_TRUE(text.startsWith(notice + "hhhhhhhhhh"));
    EXPECT_EQ(text.mid(notice.size() + kProblemReportPartCharacters, separator.size()), separator);
    EXPECT_TRUE(text.endsWith("tttttttttt"));
    EXPECT_EQ(text.mid(notice.size(), kProblemReportPartCharacters), log.left(kProblemReportPartCharacters));
    EXPECT_EQ(text.right(kProblemReportPartCharacters), log.right(kProblemReportPartCharacters));
  }
  EXPECT_TRUE(problemReportBody("LOG").startsWith("Please enter problem description"));
  EXPECT_TRUE(problemReportBody("LOG").endsWith("Zelmora Debug Log.\n\nLOG"));
}

using test::fakeHelper;
using test::helperArgs;
using test::OnlyOnPath;

// Finds an action by its object name and gives nullptr if there is none, so a renamed action shows
// up in the callers.
QAction* action(Composition& program, const char* name) {
  return program.window()->findChild<QAction*>(name);
}

// Launches the whole program for each test and collects its alert texts instead of showing them,
// so the menu actions can be triggered with nobody there to answer.
class ShellMenusTest : public ::testing::Test {
 protected:
  ShellMenusTest() {
    // Set before the program is created, so that an alert raised during launch is collected too.
    ui::setAlertResponder([this](const QString& message, const QString&) {
      alerts << message;
      return 0;
    });
    program = std::make_unique<Composition>();
    // EXPECT is used because GoogleTest's fatal assertions return from the function, which a
    // constructor does not allow.
    EXPECT_TRUE(program->launch({}));
    program->openWindows();
  }
  ~ShellMenusTest() override {
    // The program ends first, while alerts can still be answered. The responder is removed after
    // that, because it refers to this fixture's list.
    program.reset();
    ui::setAlertResponder(nullptr);
  }
  // Declared first, so the temporary home stands before the constructor body launches the program
  // and is the last of these members to be destroyed.
  test::TempHome home;
  QStringList alerts;
  std::unique_ptr<Composition> program;
};

TEST_F(ShellMenusTest, CheckForUpdatesFromTheHelpMenuSaysUpToDate) {
  const QString served = home.file("served/zmfc_data_files");
  QDir().mkpath(served);
  {
    QFile f(served + "/zmfc_version.dat");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("v2.50\n");
  }
  QProcess server;
  server.setProcessChannelMode(QProcess::MergedChannels);
  // Port 0 lets the system pick a free port, which the server then prints. With -u Python does not
  // buffer that line, so it comes through the pipe at once.
  server.start("/usr/bin/python3", {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", home.file("served")});
  int port = 0;
  QByteArray seen;
  // The output may arrive in pieces, so it is gathered and searched as a whole. If nothing more
  // comes within five seconds or the server ends, the port stays 0 and the assertion below stops
  // the test.
  while (port == 0 && server.waitForReadyRead(5000)) {
    seen += server.readAll();
    const auto m = QRegularExpression("port (\\d+)").match(QString::fromUtf8(seen));
    if (m.hasMatch()) port = m.captured(1).toInt();
  }
  ASSERT_GT(port, 0);
  program->services().versionCheck.serverRoot = QString("http://127.0.0.1:%1/").arg(port);

  QAction* check = action(*program, "checkForUpdatesAction");
  ASSERT_NE(check, nullptr);
  check->trigger();
  EXPECT_TRUE(test::waitFor([this] { return alerts.contains("Zelmora 2.50 is the latest release version"); },
                            std::chrono::milliseconds(10000)))
      << alerts.join(" | ").toStdString();
  // The expectation above does not end the test when it fails, so the server is stopped in that
  // case too.
  server.kill();
  server.waitForFinished(3000);
}

TEST_F(ShellMenusTest, ProblemReportGoesToTheMailClientWithThePanePictures) {
  const QString bin = home.file("bin");
  ASSERT_TRUE(fakeHelper(bin, "xdg-email"));
  ASSERT_TRUE(fakeHelper(bin, "xdg-open"));
  // With only this folder on the path, the fake helpers are found in place of the desktop's own
  // mail and open commands. The object has to live until the end of the test.
  OnlyOnPath path(bin);
  QAction* send = action(*program, "sendDebugLogAction");
  ASSERT_NE(send, nullptr);
  send->trigger();
  // The helper runs as a separate process, so its recorded arguments are waited for.
  ASSERT_TRUE(test::waitFor([&] { return !helperArgs(bin, "xdg-email").isEmpty(); }, std::chrono::milliseconds(15000)));
  const QStringList args = helperArgs(bin, "xdg-email");
  ASSERT_GE(args.size(), 4);
  EXPECT_EQ(args.mid(0, 2), QStringList({"--subject", "Zelmora Problem Report"}));
  EXPECT_EQ(args.last(), kDefaultSupportAddress);
  QStringList attached;
  // Each file name follows its own --attach; stopping one short of the end keeps args[i + 1] in
  // range.
  for (int i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--attach") attached << args[i + 1];
  ASSERT_EQ(attached.size(), 4) << args.join(" ").toStdString();
  EXPECT_TRUE(attached[0].endsWith("/Zelmora Debug Log.txt"));
  QFile body(attached[0]);
  ASSERT_TRUE(body.open(QIODevice::ReadOnly));
  EXPECT_TRUE(body.readAll().startsWith("Please enter problem description"));
  const char* const panes[] = {"radio_prefs.png", "rotor_prefs.png", "site_prefs.png"};
  // The report itself is the first attachment, so picture i is found at i + 1.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(attached[i + 1].endsWith(panes[i]));
    // Loading the file as a PNG shows that it holds a picture and not just the right name.
    EXPECT_FALSE(QImage(attached[i + 1], "PNG").isNull()) << panes[i];
  }
  EXPECT_TRUE(helperArgs(bin, "xdg-open").isEmpty());  // handed over, nothing else opened
}

TEST_F(ShellMenusTest, WithoutAMailClientTheReportIsSavedAndItsFolderOpened) {
  const QString bin = home.file("bin");
  // There is no xdg-email in this folder, which is how the program comes to find no mail client.
  ASSERT_TRUE(fakeHelper(bin, "xdg-open"));
  OnlyOnPath path(bin);
  action(*program, "sendDebugLogAction")->trigger();
  ASSERT_TRUE(test::waitFor([&] { return !helperArgs(bin, "xdg-open").isEmpty(); }, std::chrono::milliseconds(15000)));
  const QString folder = helperArgs(bin, "xdg-open").value(0);
  EXPECT_TRUE(folder.contains("/Zelmora_Files/problem_reports/")) << folder.toStdString();
  EXPECT_TRUE(QFile::exists(folder + "/Zelmora Debug Log.txt"));
  EXPECT_TRUE(QFile::exists(folder + "/site_prefs.png"));

  // The arguments recorded for the report's folder are removed; otherwise the next wait would end
  // at once and read the old folder.
  QFile::remove(bin + "/xdg-open.args");
  action(*program, "showDebugLogFolderAction")->trigger();
  ASSERT_TRUE(test::waitFor([&] { return !helperArgs(bin, "xdg-open").isEmpty(); }));
  EXPECT_EQ(helperArgs(bin, "xdg-open").value(0), program->shell().startUp.paths().debugPath);
}

TEST_F(ShellMenusTest, SpeechItemStopsOrAnnouncesSpeech) {
  QAction* speech = action(*program, "speech_menuItem");
  ASSERT_NE(speech, nullptr);
  SiteRec& site = program->shell().state.getSiteRec();
  // The test works from either starting state, so it compares with this value rather than with a
  // fixed one.
  const bool before = site.wants_speech;
  auto* speechSwitch = program->window()->preferences()->findChild<QCheckBox*>("wantsSpeech");
  ASSERT_NE(speechSwitch, nullptr);
  // The speech queue takes an announcement within a second: held still, the announcement stays queued
  // for the check below however long the steps before it take.
  program->services().announcements.stopSpeechQueue();
  // Work that was already queued is finished here, so none of it can still take the announcement
  // made below.
  program->shell().app.queue(AppController::Queue::speech).drain();
  speech->trigger();
  EXPECT_EQ(site.wants_speech, !before);
  EXPECT_EQ(speech->isChecked(), !before);
  // The old value is passed as the fallback, so a key that was never written would fail this
  // check.
  EXPECT_EQ(program->shell().defaults.boolForKey("speech", before), !before);
  // The preferences' speech switch follows the menu.
  EXPECT_TRUE(test::waitFor([&] { return speechSwitch->isChecked() == !before; }));
  // If speech began on, the first trigger switched it off and this one switches it on again; if it
  // began off, the first trigger was enough. Either way the newest announcement is the one for
  // switching on.
  if (before) speech->trigger();  // now on
  const auto queued = program->services().announcements.announcements();
  ASSERT_FALSE(queued.empty());
  EXPECT_EQ(queued.back().text(), "Speech enabled.");
  // Switching off last checks the other direction, whichever state the test began with.
  speech->trigger();
  EXPECT_FALSE(site.wants_speech);
  EXPECT_FALSE(speech->isChecked());
  EXPECT_TRUE(test::waitFor([&] { return !speechSwitch->isChecked(); }));
  EXPECT_FALSE(program->shell().settings.controls().speech);
}

}  // namespace
}  // namespace zm
