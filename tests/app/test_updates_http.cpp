// The default HTTP client (the curl program) against a loopback web server: the server's date,
// the download, a missing file and a URL that is not http.

#include "shell/DataUpdates.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace zm {
namespace {

// Runs Python's http.server as a child process for the lifetime of the object. port() stays 0 when
// the server did not report one, so callers check it before using root().
class LoopbackServer {
 public:
  explicit LoopbackServer(const QString& folder) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system pick a free port, which the server then prints. Without -u that line
    // could sit in Python's output buffer and the wait below would time out.
    process_.start("/usr/bin/python3", {"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder});
    QByteArray seen;
    // Output is collected across reads because the line may arrive in pieces. The loop ends once a
    // port is found, or when 5 seconds pass without new output or the process ends.
    while (port_ == 0 && process_.waitForReadyRead(5000)) {
      seen += process_.readAll();
      const auto m = QRegularExpression("port (\\d+)").match(QString::fromUtf8(seen));
      if (m.hasMatch()) port_ = m.captured(1).toInt();
    }
  }
  ~LoopbackServer() {
    process_.kill();
    // Waits for the killed process to end before the QProcess member is destroyed.
    process_.waitForFinished(3000);
  }
  QString root() const { return QString("http://127.0.0.1:%1/").arg(port_); }
  int port() const { return port_; }

 private:
  QProcess process_;
  int port_ = 0;
};

TEST(UpdatesHttp, CurlClientAgainstLoopbackServer) {
  test::TempHome home;
  const QString served = home.file("served/zmfc_data_files");
  QDir().mkpath(served);
  {
    QFile f(served + "/mode.dat");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("modes\n");
    // Closing flushes the text first. A write reaching the disk after setFileTime would replace
    // the chosen date with the current time.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC), QFileDevice::FileModificationTime);
  }
  // Serves the parent folder, so that zmfc_data_files is part of the URL path.
  LoopbackServer server(home.file("served"));
  ASSERT_GT(server.port(), 0);
  auto http = makeDefaultHttpClient();

  const QString url = server.root() + "zmfc_data_files/mode.dat";
  EXPECT_EQ(remoteFileModDate(*http, url).toUTC(), QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC));
  QDir().mkpath(home.file("data"));
  const QString local = home.file("data/mode.dat");
  EXPECT_EQ(checkForDBUpdates(*http, url, local), 1);
  QFile got(local);
  ASSERT_TRUE(got.open(QIODevice::ReadOnly));
  EXPECT_EQ(got.readAll(), QByteArray("modes\n"));
  // The download took over the server's date, so a second check finds nothing newer.
  EXPECT_EQ(checkForDBUpdates(*http, url, local), 0);

  EXPECT_FALSE(http->head(server.root() + "zmfc_data_files/none.dat", 10).success());
  // The server is reachable but has no such file, so there is no date to compare: the result is -1
  // and no empty local file is left behind.
  EXPECT_EQ(checkForDBUpdates(*http, server.root() + "zmfc_data_files/none.dat", home.file("data/none.dat")), -1);
  EXPECT_FALSE(QFileInfo::exists(home.file("data/none.dat")));
  // Only http and https.
  EXPECT_FALSE(http->get("file://" + served + "/mode.dat", 10, 1000).received);
  // The size cap.
  EXPECT_FALSE(http->get(url, 10, 3).success());
}

}  // namespace
}  // namespace zm
