// Data-file and version updates against a scripted HTTP client.

#include "shell/DataUpdates.h"
#include "foundation/ui/Alerts.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace zm {
namespace {

// Serves files by URL with a Last-Modified date; records every request.
class ScriptedHttp : public HttpClient {
 public:
  struct File {
    QByteArray lastModified;
    QByteArray body;
  };
  // The request is recorded before the lookup, so failed calls show up in requests too. An unknown
  // URL returns with only error filled in, which stands for a failed connection and not for a 404
  // answer.
  HttpResponse head(const QString& url, double) override {
    requests << "HEAD " + url;
    HttpResponse r;
    if (!files.contains(url)) {
      r.error = "could not connect";
      return r;
    }
    r.received = true;
    r.status = 200;
    r.lastModified = files[url].lastModified;
    return r;
  }
  // The status comes from getStatus, while head() answers 200 for a known URL. A test can
  // therefore let the date check succeed and fail only the download that follows.
  HttpResponse get(const QString& url, double, qint64) override {
    requests << "GET " + url;
    HttpResponse r;
    if (!files.contains(url)) {
      r.error = "could not connect";
      return r;
    }
    r.received = true;
    r.status = getStatus;
    r.body = files[url].body;
    return r;
  }
  // Keyed by the full URL, root included. Tests change the entries between calls to age, replace
  // or remove a file on the server.
  QMap<QString, File> files;
  QStringList requests;
  int getStatus = 200;
};

const QString kRoot = "https://data.test/";

TEST(UpdatesDates, LastModifiedHeader) {
  const QDateTime t = parseLastModified("Tue, 15 Nov 1994 08:12:31 GMT");
  ASSERT_TRUE(t.isValid());
  EXPECT_EQ(t.toUTC(), QDateTime(QDate(1994, 11, 15), QTime(8, 12, 31), Qt::UTC));
  EXPECT_FALSE(parseLastModified("yesterday").isValid());
}

class UpdatesTest : public ::testing::Test {
 protected:
  // Members are constructed before this body runs, so home already exists when data() asks it for
  // a path.
  UpdatesTest() { QDir().mkpath(data()); }
  QString data() const { return home.file("data"); }
  void serveAll(const QByteArray& date) {
    // Each body names its own path, so the content of a downloaded file shows which URL it came
    // from. A second call also puts back entries a test has removed.
    for (const QString& path : updatedDataFiles()) http.files[kRoot + path] = {date, "body of " + path.toUtf8()};
  }
  test::TempHome home;
  ScriptedHttp http;
};

TEST_F(UpdatesTest, DownloadsNewerOnlyAndTakesTheServerDate) {
  serveAll("Mon, 01 Jan 2024 10:00:00 GMT");
  const QString kepler = data() + "/kepler.dat";
  test::LogCapture log;
  // The result is 1 for a file downloaded, 0 for none downloaded and -1 when the server gives no
  // date.
  EXPECT_EQ(checkForDBUpdates(http, kRoot + "zmfc_data_files/kepler.dat", kepler), 1);
  QFile f(kepler);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("body of zmfc_data_files/kepler.dat"));
  // The local file carries the server's date instead of the time of the download. The next check
  // compares against it, and equal dates are what make that check return 0.
  EXPECT_EQ(QFileInfo(kepler).lastModified().toUTC(), QDateTime(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC));
  EXPECT_TRUE(log.contains("checkForDBUpdates:Downloaded Newer kepler.dat File from Server data.test"));

  // Equal dates, or a local copy in the future: nothing fetched.
  http.requests.clear();
  EXPECT_EQ(checkForDBUpdates(http, kRoot + "zmfc_data_files/kepler.dat", kepler), 0);
  {
    QFile touch(kepler);
    ASSERT_TRUE(touch.open(QIODevice::ReadWrite));
    // setFileTime needs an open file, and ReadWrite opens it without truncating, so the content
    // survives for the comparison at the end of the test.
    touch.setFileTime(QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC), QFileDevice::FileModificationTime);
  }
  EXPECT_EQ(checkForDBUpdates(http, kRoot + "zmfc_data_files/kepler.dat", kepler), 0);
  // The list covers both checks since the clear: each may ask for the date, but neither may go on
  // to a GET.
  for (const QString& r : http.requests) EXPECT_TRUE(r.startsWith("HEAD ")) << r.toStdString();

  // A failed download leaves the old copy.
  http.files[kRoot + "zmfc_data_files/kepler.dat"].lastModified = "Mon, 01 Jan 2035 10:00:00 GMT";
  // The server's date was first moved past the local copy's future one. Otherwise the check would
  // end after the HEAD, and the failing GET would not be reached.
  http.getStatus = 500;
  EXPECT_EQ(checkForDBUpdates(http, kRoot + "zmfc_data_files/kepler.dat", kepler), 0);
  QFile again(kepler);
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  EXPECT_EQ(again.readAll(), QByteArray("body of zmfc_data_files/kepler.dat"));

  // No date from the server.
  EXPECT_EQ(checkForDBUpdates(http, kRoot + "missing.dat", data() + "/missing.dat"), -1);
}

TEST_F(UpdatesTest, FileListStopsAtTheFirstUnreachableFile) {
  serveAll("Mon, 01 Jan 2024 10:00:00 GMT");
  // This is the second file in the list's order, so exactly one file is handled before the
  // failure.
  http.files.remove(kRoot + "lvxfc_data_files/geoloc_01.dtz");
  test::LogCapture log;
  EXPECT_EQ(checkForUpdatedFilesThread(http, kRoot, data()), 1);
  // The exact list proves the stop: nothing is requested after the HEAD that failed, and the file
  // fetched before it still counts in the result.
  EXPECT_EQ(http.requests, QStringList({"HEAD " + kRoot + "lvxfc_data_files/dxcclist.dat",
                                        "GET " + kRoot + "lvxfc_data_files/dxcclist.dat",
                                        "HEAD " + kRoot + "lvxfc_data_files/geoloc_01.dtz"}));
  EXPECT_TRUE(log.contains("Check for updated files: 1 file updated,  "));

  // The removed file is back. The first file already has the server's date from the run before, so
  // the 15 counts the others, and a third run finds nothing newer.
  serveAll("Mon, 01 Jan 2024 10:00:00 GMT");
  EXPECT_EQ(checkForUpdatedFilesThread(http, kRoot, data()), 15);
  EXPECT_TRUE(log.contains("Check for updated files: 15 files updated, "));
  EXPECT_EQ(checkForUpdatedFilesThread(http, kRoot, data()), 0);
  EXPECT_TRUE(log.contains("Check for updated files: 0 files updated, "));
}

TEST(UpdatesFiles, MoonFilesOfThisYearAndTheNext) {
  const QStringList files = updatedDataFiles(2027);
  // Guards the subtraction below, which needs at least two entries to give a valid start for
  // mid().
  ASSERT_GE(files.size(), 2);
  EXPECT_EQ(files.mid(files.size() - 2), QStringList({"zmfc_data_files/2027.txt", "zmfc_data_files/2028.txt"}));
  EXPECT_FALSE(files.contains("zmfc_data_files/2022.txt"));
  EXPECT_EQ(updatedDataFiles(2029).last(), "zmfc_data_files/2030.txt");
}

TEST(UpdatesVersion, NumbersAndDecisions) {
  // A beta build ranks just below the release it leads to: 2.46b3 counts as 2.45, so the finished
  // 2.46 is offered as newer. A build equal to the short version keeps its number.
  EXPECT_FLOAT_EQ(runningVersion("2.46", "2.46b3"), 2.45f);
  EXPECT_FLOAT_EQ(runningVersion("2.50", "2.50"), 2.5f);
  EXPECT_FLOAT_EQ(latestVersionFromData("v2.47\n"), 2.47f);
  // Text without a number gives 0, the value decideVersion() reports as ServerError two lines
  // further on.
  EXPECT_DOUBLE_EQ(latestVersionFromData("version: none\n"), 0);
  EXPECT_EQ(decideVersion(2.46, 2.45, false), VersionOutcome::NewerVersion);
  EXPECT_EQ(decideVersion(0, 2.45, false), VersionOutcome::ServerError);
  // With equal versions the last argument decides whether the user hears about it: false stays
  // silent, true gives UpToDate.
  EXPECT_EQ(decideVersion(2.45, 2.45, false), VersionOutcome::Silent);
  EXPECT_EQ(decideVersion(2.45, 2.45, true), VersionOutcome::UpToDate);
}

TEST(UpdatesVersion, AlertsAndNotification) {
  QStringList alerts;
  // Stands in for the dialog: it stores both texts and answers 0, which for the newer-version
  // alert leads to the download page being opened.
  ui::setAlertResponder([&alerts](const QString& m, const QString& i) {
    alerts << m + " | " + i;
    return 0;
  });
  QStringList opened, notes;
  VersionCheck check;
  check.shortVersion = "2.46";
  // The b1 build counts as 2.45, so a server answer of 2.46 is newer and one of 2.45 is up to
  // date.
  check.build = "2.46b1";
  check.serverRoot = kRoot;
  check.openUrl = [&opened](const QString& url) {
    opened << url;
    return true;
  };
  check.notify = [&notes](const QString& t, const QString& x) { notes << t + " | " + x; };

  HttpResponse r;
  r.received = true;
  r.status = 200;
  r.body = "2.46";
  EXPECT_EQ(check.finish(r, false), VersionOutcome::NewerVersion);
  EXPECT_EQ(opened, QStringList{kRoot + "Zelmora.html"});

  r.body = "no digits";
  EXPECT_EQ(check.finish(r, false), VersionOutcome::ServerError);
  r.body = "2.45";
  EXPECT_EQ(check.finish(r, true), VersionOutcome::UpToDate);
  EXPECT_EQ(alerts, QStringList({"There is a newer version of Zelmora available | Would you like to download it now ?",
                                 "Server Error | Error retrieving latest version number from server.",
                                 "Zelmora 2.45 is the latest release version | Your software (2.46b1) is up to date."}));

  HttpResponse none;
  none.error = "could not resolve host";
  test::LogCapture log;
  // A request that got no answer at all goes to notify and the log, unlike an answer without a
  // number, which raises the Server Error alert.
  check.finish(none, true);
  EXPECT_EQ(notes, QStringList{"Zelmora Cannot reach the server | Please check your internet connection."});
  EXPECT_TRUE(log.contains("checkForNewVersionOf:error:[could not resolve host], Zelmora Cannot reach server."));
  // The responder holds a reference to the local alerts list, so it must be removed before the
  // test returns. The checks above are all EXPECT, so a failed one does not skip this line.
  ui::setAlertResponder(nullptr);
}

}  // namespace
}  // namespace zm
