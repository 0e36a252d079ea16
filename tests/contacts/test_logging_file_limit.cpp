// A file-size limit on the running program (a quota, ulimit -f): the program is not killed in the
// middle of an append; a contact that does not fit is reported as not logged and leaves no part of
// a record in the own log, so the next contact is whole and readable.
//
// The program runs in a child process (this binary again) that lowers its own limit once started;
// this process does not touch the file-size signal.

#include "app/Composition.h"
#include "contacts/control/LogWindowController.h"
#include "contacts/ui/LogWindow.h"
#include "platform/paths.h"
#include "tests/support/EventWaits.h"
#include "tests/support/SelfProcess.h"
#include "tests/support/TempHome.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>

namespace zm {
namespace {

constexpr rlim_t kLimitBytes = 3000;  // room for one record of some 2100 bytes, not for two

QString ownLog() {
  QFile f(paths::logFilesFolder() + "/Zelmora.ADI");
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(LoggingFileLimit, ALimitOnTheProgramLeavesTheOwnLogWholeAndReportsTheContactNotLogged) {
  test::TempHome home;
  const ProcessResult child = test::runSelf("LoggingFileLimitProgram.*", {{"ZM_FILE_LIMIT_PROGRAM", "1"}}, 120);
  ASSERT_TRUE(child.started);
  EXPECT_EQ(child.signal, 0) << "the program was ended by signal " << child.signal;
  EXPECT_TRUE(child.succeeded()) << child.out.toStdString();
  EXPECT_TRUE(child.out.contains("[  PASSED  ] 1 test")) << child.out.toStdString();
  // Two whole records: the one logged under the limit and the one logged once there was room.
  const QString log = ownLog();
  EXPECT_EQ(log.count("<CALL:5>K1ABC"), 1);
  EXPECT_EQ(log.count("<CALL:5>K2DEF"), 1);
  EXPECT_EQ(log.count("<EOR>"), 2);
  EXPECT_TRUE(log.endsWith("<EOR>\n"));
  EXPECT_LT(log.indexOf("K1ABC"), log.indexOf("K2DEF"));
}

// The program under the limit; run by the test above.
TEST(LoggingFileLimitProgram, LogsUnderALimit) {
  if (!std::getenv("ZM_FILE_LIMIT_PROGRAM")) GTEST_SKIP() << "run by LoggingFileLimit";
  Composition program;
  // The notices of the logging alone: no version check on the network.
  program.shell().defaults.setValue("check_for_updates", false);
  QStringList notes;
  program.shell().notifications.post = [&](const QString& title, const QString&, const QString&) { notes << title; };
  ASSERT_TRUE(program.launch({}));
  program.openWindows();
  program.contacts()->logWindow->logWindow_activate();
  LogWindow* window = program.contacts()->window.get();
  ASSERT_NE(window, nullptr);
  window->field("logWindow_comments")->setText(QString(2000, u'x'));

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit lower = saved;
  lower.rlim_cur = kLimitBytes;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lower), 0);
  QStringList statuses;
  for (const char* call : {"K1ABC", "K1XYZ", "K1XYZ"}) {
    window->field("logWindow_call")->setText(call);
    window->logButton()->click();
    statuses << window->field("logWindow_status")->text();
  }
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_EQ(statuses, (QStringList{"QSO with K1ABC logged", "QSO with K1XYZ not logged: Zelmora.ADI not written",
                                   "QSO with K1XYZ not logged: Zelmora.ADI not written"}));
  // The user hears of a contact that was not written once the logger's hand-over has answered.
  EXPECT_TRUE(test::waitFor([&] { return notes.size() >= 3; }, std::chrono::seconds(15)));
  EXPECT_EQ(notes, (QStringList{"K1ABC Logged", "K1XYZ Not Logged", "K1XYZ Not Logged"}));
  EXPECT_EQ(ownLog().count("<EOR>"), 1);

  window->field("logWindow_call")->setText("K2DEF");
  window->logButton()->click();
  EXPECT_EQ(window->field("logWindow_status")->text(), "QSO with K2DEF logged");
  program.shutDown();
}

}  // namespace
}  // namespace zm
