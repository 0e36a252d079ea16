/*
 * Runs the file helpers against real folders and files and checks what they leave on disk, in the
 * log and in user notifications. The fixture swaps the notifier for one that stores each notice,
 * so a test can compare the messages and count them. Log captures and temporary homes are local to
 * a test and are gone when it ends. The opener test replaces the desktop's own program by a script
 * found first on PATH.
 */
#include "foundation/FileHelpers.h"

#include "platform/paths.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <thread>

using namespace zm;

namespace {
struct Notice {
  QString title, body;
};

// Records the notifications instead of showing them.
class FileHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda holds a pointer to the fixture, so it must not stay installed after the test;
    // TearDown replaces it with an empty notifier.
    setUserNotifier([this](const QString& title, const QString& body, QString*) {
      notices.push_back({title, body});
      return true;
    });
  }
  void TearDown() override { setUserNotifier({}); }
  std::vector<Notice> notices;
};
}  // namespace

TEST_F(FileHelpers, TemporaryPathsLieInThePrivateFolder) {
  const QString path = temporaryFilePath("zm_logged_qso.adi");
  const QString folder = paths::privateTempFolder();
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_EQ(path, folder + "/zm_logged_qso.adi");
  struct stat st {};
  // lstat does not follow links, so a symbolic link to a folder would fail the check below.
  ASSERT_EQ(::lstat(folder.toLocal8Bit().constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // Full access for the owner and none for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  test::LogCapture log;
  EXPECT_EQ(temporaryFilePath(""), "");
  EXPECT_TRUE(log.contains("temporaryFilePath:error no fileName"));
}

TEST_F(FileHelpers, CreatingFoldersLogsAndNotifiesOnce) {
  test::TempHome home;
  // Three levels are missing at once, yet one log line and one notice are expected, both naming
  // the full path.
  const QString deep = home.file("a/b/c");
  test::LogCapture log;
  createFolderIfNeeded(deep);
  EXPECT_TRUE(QFileInfo(deep).isDir());
  EXPECT_EQ(log.count("createFolderIfNeeded:created: " + deep.toStdString()), 1);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].title, "Create Folder");
  EXPECT_EQ(notices[0].body, "Folder created at " + deep);

  log.clear();
  createFolderIfNeeded(deep);  // already there: silent
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(notices.size(), 1u);

  createFolderIfNeeded("");
  EXPECT_TRUE(log.contains("createFolderIfNeeded:no path"));
  EXPECT_EQ(notices.size(), 1u);
}

TEST_F(FileHelpers, AFileInTheWayIsAnError) {
  test::TempHome home;
  const QString file = home.file("plain");
  // The temporary QFile creates an empty file and closes it at the end of the statement.
  QFile(file).open(QIODevice::WriteOnly);
  test::LogCapture log;
  createFolderIfNeeded(file);
  EXPECT_EQ(log.count("createFolderIfNeeded: error creating: " + file.toStdString() + " - "), 1);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_TRUE(notices[0].body.startsWith("Error: [")) << notices[0].body.toStdString();
  EXPECT_TRUE(notices[0].body.endsWith("] creating Folder at " + file));

  // A notification that does not get through is logged with its reason.
  setUserNotifier([](const QString&, const QString&, QString* reason) {
    *reason = "service gone";
    return false;
  });
  // A folder cannot be made below a plain file, so this call fails and tries to notify, which the
  // notifier above refuses.
  createFolderIfNeeded(home.file("plain/below"));
  EXPECT_TRUE(log.contains("createFolderIfNeeded:Create Folder Notification Error:service gone"));
}

TEST_F(FileHelpers, ModificationDates) {
  test::TempHome home;
  test::LogCapture log;
  EXPECT_FALSE(localFileModDate(home.file("missing")).isValid());
  // A missing parent folder is treated like a missing file: an invalid date and no log line.
  EXPECT_FALSE(localFileModDate(home.file("missing/below")).isValid());
  EXPECT_TRUE(log.lines().empty());
  const QString file = home.file("f");
  QFile(file).open(QIODevice::WriteOnly);
  const QDateTime when = localFileModDate(file);
  ASSERT_TRUE(when.isValid());
  // The file was made a moment ago; a minute leaves room for a slow machine while still catching a
  // time-zone error.
  EXPECT_LT(std::llabs(when.secsTo(QDateTime::currentDateTimeUtc())), 60);
}

TEST_F(FileHelpers, OpenFileRunsTheDesktopOpenerWithoutAShell) {
  test::TempHome home;
  // A stand-in opener first on PATH records its arguments.
  const QString bin = home.file("bin");
  QDir().mkpath(bin);
  const QString record = home.file("opened");
  QFile opener(bin + "/xdg-open");
  ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
  // The script writes its first argument unchanged and without a line end, so the record can be
  // compared byte for byte.
  opener.write(QString("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(record).toUtf8());
  // Closed before it is run, since Linux refuses to execute a file that is still open for writing.
  opener.close();
  opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", bin.toLocal8Bit() + ":" + oldPath);
  // Spaces, a semicolon and a command substitution: a shell would split or expand this name, so it
  // arrives whole only if it is passed as a single argument.
  const QString odd = home.file("pass $(touch pwned); list.txt");
  openFileWithApp(odd, "TextEdit");
  // The opener runs on its own, so the test polls for up to 3 s. It waits for a size above zero
  // because the shell creates the record empty before anything is written to it.
  for (int i = 0; i < 300 && !QFileInfo(record).size(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  qputenv("PATH", oldPath);
  QFile got(record);
  ASSERT_TRUE(got.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(got.readAll()), odd);
  EXPECT_FALSE(QFileInfo::exists(home.file("pwned")));
}
