#pragma once
// Data-file updates (a HEAD request per file; a newer server copy replaces the local one atomically
// and takes the server's date) and the check for a newer program version.
//
// HTTP goes through the small HttpClient interface: the program's default runs the curl program
// (http and https only, a 2xx status required, time-outs and a size cap); tests give a scripted one.
// Everything here runs on the download queue except the version check's outcome (main queue).

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace zm {

struct HttpResponse {
  bool received = false;  // a response came (any status)
  int status = 0;
  QByteArray lastModified;  // the "Last-Modified" header, empty when missing
  QByteArray headers;       // all header lines, for the log
  QByteArray body;
  QString error;            // transport error when nothing came
  bool success() const { return received && status >= 200 && status < 300; }
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual HttpResponse head(const QString& url, double timeoutSeconds) = 0;
  virtual HttpResponse get(const QString& url, double timeoutSeconds, qint64 maxBytes) = 0;
  // Ends the requests in flight and refuses later ones (at quit). A client whose requests cannot
  // hang need not do anything.
  virtual void cancel() {}
};

// The default client: the curl program as a child process.
std::unique_ptr<HttpClient> makeDefaultHttpClient();

inline constexpr const char* kDefaultUpdateServerRoot = "https://www.brambleworks.com/";
inline constexpr qint64 kMaxDataFileBytes = 64LL * 1024 * 1024;

// The files in the order they are asked for (server paths under the root); the moon element files
// last, those of the given year and of the next, so that the Moon goes on past a year's end.
QStringList updatedDataFiles(int year);
// The same for the present UTC year.
QStringList updatedDataFiles();

// "Tue, 15 Nov 1994 08:12:31 GMT"; invalid when the text does not match.
QDateTime parseLastModified(const QByteArray& header);
// The server's date of the file, invalid when it cannot be had (logged).
QDateTime remoteFileModDate(HttpClient& http, const QString& url);
// 1 downloaded and written, 0 current or failed, -1 no server date.
int checkForDBUpdates(HttpClient& http, const QString& url, const QString& localPath);
// Runs the file list; returns the number of files updated.
int checkForUpdatedFilesThread(HttpClient& http, const QString& serverRoot, const QString& dataPath);

// The running version: the short version, less 0.01 for a test build ("b" in the build string),
// rounded to two decimals.
double runningVersion(const QString& shortVersion, const QString& build);
// The version file's number (non-digits trimmed from both ends), 0 when there is none.
double latestVersionFromData(const QByteArray& data);

enum class VersionOutcome { ServerError, NewerVersion, UpToDate, Silent };
VersionOutcome decideVersion(double latest, double running, bool calledFromMenu);

// The version check's main-queue side: logs, alerts (through the alert service) and the
// notification when the server cannot be reached.
struct VersionCheck {
  QString programName = QStringLiteral("Zelmora");
  QString shortVersion;
  QString build;
  QString serverRoot = QString::fromLatin1(kDefaultUpdateServerRoot);
  std::function<void(const QString& title, const QString& text)> notify;
  std::function<bool(const QString& url)> openUrl;

  // The answer of the version file's request.
  VersionOutcome finish(const HttpResponse& response, bool calledFromMenu) const;
};

}  // namespace zm
