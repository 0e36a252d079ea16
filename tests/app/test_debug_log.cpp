/*
 * Exercises the debug log's three jobs on real files: sending standard error to a file named after
 * a time, checking that file's size against two limits, and purging old files from a folder. The
 * redirect tests work on the process's own descriptor 2, so the one that succeeds must put it back
 * before it ends. The size and purge tests share a helper that makes files of a chosen size and
 * age.
 */
#include "shell/DebugLog.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

using namespace zm;

namespace {

// The age is set last, through a second open, because resizing the file would renew its
// modification time. A failed ASSERT here returns only from this helper, so the calling test
// carries on.
void makeFile(const QString& path, qint64 size, double ageSeconds) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  if (size > 0) {
    ASSERT_TRUE(f.resize(size));  // sparse: no real disk use
  }
  f.close();
  const QDateTime when = QDateTime::currentDateTimeUtc().addSecs(static_cast<qint64>(-ageSeconds));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

}  // namespace

TEST(DebugLog, StandardErrorGoesIntoThisRunsFile) {
  test::TempHome home;
  const QString folder = home.file("logs/debug_log_files");
  QDir().mkpath(folder);
  // Keeps a second descriptor on the real standard error. It is restored before the first ASSERT,
  // since an early return would leave later tests writing into this file.
  const int saved = ::dup(STDERR_FILENO);
  const DebugLogRedirect r =
      redirectConsoleLogToDocumentFolder(folder, QDateTime(QDate(2026, 12, 17), QTime(9, 5, 7), Qt::LocalTime));
  ::write(STDERR_FILENO, "a line for the log\n", 19);
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ASSERT_TRUE(r.redirected);
  EXPECT_EQ(r.path, folder + "/20261217_090507.txt");
  QFile f(r.path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.contains("stderr redirected to " + r.path.toUtf8()));
  EXPECT_TRUE(text.contains("a line for the log"));
}

TEST(DebugLog, FailedRedirectKeepsStandardError) {
  test::LogCapture log;
  // Shows that standard error was open beforehand; were it closed, both fstat calls would fail and
  // the zeroed inodes would compare equal.
  const int before = ::fcntl(STDERR_FILENO, F_GETFD);
  struct stat st1 {}, st2 {};
  ::fstat(STDERR_FILENO, &st1);
  const DebugLogRedirect r = redirectConsoleLogToDocumentFolder("/nonexistent/folder/debug_log_files", QDateTime::currentDateTime());
  ::fstat(STDERR_FILENO, &st2);
  EXPECT_FALSE(r.redirected);
  EXPECT_GE(before, 0);
  EXPECT_EQ(st1.st_ino, st2.st_ino);  // still the same stream
  EXPECT_TRUE(r.error.startsWith("Error:No such file or directory(2):\n/nonexistent/folder"));
  EXPECT_TRUE(r.error.endsWith(",\nAnt-Virus software may be blocking your file access."));
}

TEST(DebugLog, SizeCheckThresholds) {
  test::TempHome home;
  const QString path = home.file("log.txt");
  struct Case {
    qint64 size;
    bool radio, rotor;
    bool off;
    int notes;
  };
  const Case cases[] = {
      {10485760, true, true, false, 0},     // exactly 10 MiB: nothing
      {10485761, true, false, true, 1},     // one byte more, a switch on
      {10485761, false, false, false, 0},   // both off: only the log line
      {104857601, false, false, false, 1},  // above 100 MiB: the second notification
      {104857601, false, true, true, 2},
  };
  for (const Case& c : cases) {
    makeFile(path, c.size, 0);
    test::LogCapture log;
    const DebugLogSizeCheck check = checkDebugLogSize(path, c.radio, c.rotor);
    EXPECT_EQ(check.size, c.size);
    EXPECT_EQ(check.turnDebugSwitchesOff, c.off) << c.size;
    EXPECT_EQ(check.notifications.size(), c.notes) << c.size;
    // Each limit passed adds one log line whatever the switches are: 104857601 bytes passes both
    // and gives 2.
    EXPECT_EQ(log.count("checkDebugLogSize:debug log file"), c.size > 104857600 ? 2 : (c.size > 10485760 ? 1 : 0));
  }
  makeFile(path, 10485761, 0);
  // The message counts in decimal megabytes: 10485761 / 1000000 rounds to 10.49.
  EXPECT_EQ(checkDebugLogSize(path, true, false).notifications.value(0),
            "The Debug Log has grown larger than 10.49 MB, turning debug log checkboxes off");
  EXPECT_EQ(checkDebugLogSize(home.file("missing.txt"), true, true).size, 0);
}

TEST(Purge, OldFilesOfTheExtensionGoOnlyInFoldersOfTenOrMore) {
  test::TempHome home;
  const QString folder = home.file("a_folder_with_a_long_enough_path");
  QDir().mkpath(folder);
  // Eight days is 691200 seconds, past the 604800 limit used below, so age alone doesn't spare
  // these files.
  for (int i = 0; i < 9; ++i) makeFile(QStringLiteral("%1/old%2.txt").arg(folder).arg(i), 100, 8 * 86400);
  EXPECT_EQ(purgeFilesAtPath(folder, 604800, "txt"), 0);  // nine entries: nothing
  makeFile(folder + "/new.TXT", 100, 60);
  makeFile(folder + "/old.log", 100, 8 * 86400);
  // The folder now holds eleven entries and nine files are old enough, so the zero comes from the
  // short age limit itself.
  EXPECT_EQ(purgeFilesAtPath(folder, 3599, "txt"), 0);  // under an hour: nothing
  test::LogCapture log;
  // The result is bytes freed, not files removed: nine files of 100 bytes.
  EXPECT_EQ(purgeFilesAtPath(folder, 604800, "txt"), 900);
  EXPECT_TRUE(QFileInfo::exists(folder + "/new.TXT"));
  EXPECT_TRUE(QFileInfo::exists(folder + "/old.log"));
  EXPECT_FALSE(QFileInfo::exists(folder + "/old0.txt"));
  EXPECT_TRUE(log.contains("purgeFilesAtPath:     900 By saved in a_folder_with_a_long_enough_path .txt"));
}
