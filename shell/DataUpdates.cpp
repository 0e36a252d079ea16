/*
 * Keeps local data files in step with a server and decides what to tell the user about a newer
 * program version. An update run walks a fixed list: a HEAD request gives the server's date for a
 * file, and a GET follows only when the local copy is older or has no valid date. A replaced file
 * is stamped with the server's date, which the next run compares against. The version half sends
 * no request itself; it takes a finished response, extracts a number and turns it into one
 * outcome. The curl client's lasting state is its cancel flag, which ends the running request and
 * refuses later ones.
 */
#include "shell/DataUpdates.h"

#include "foundation/FileHelpers.h"
#include "foundation/TimedLock.h"
#include "foundation/ui/Alerts.h"
#include "platform/dispatch/Scheduler.h"
#include "platform/LogEscape.h"
#include "platform/log.h"
#include "platform/process.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>
#include <QUrl>

#include <chrono>
#include <cmath>

namespace zm {

namespace {

// Used both for a request refused before it starts and for one ended while curl runs, so the error
// text does not tell the two apart.
constexpr const char* kCancelled = "cancelled";

// A URL without a scheme gives an empty string and is refused here, before a process is started.
// The --proto option passed to curl applies the same limit to redirects, which this check cannot
// see.
bool httpUrl(const QString& url) {
  const QString scheme = QUrl(url).scheme().toLower();
  return scheme == "http" || scheme == "https";
}

// Splits curl's "-D -" header dump (the last block after redirects) from the body.
void parseHeaders(const QByteArray& dump, HttpResponse& r) {
  QList<QByteArray> blocks;
  QByteArray current;
  for (const QByteArray& raw : dump.split('\n')) {
    const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
    // Each status line starts a new block, so after a 301 followed by a 200 only the headers of
    // the 200 remain.
    if (line.startsWith("HTTP/")) current.clear();
    if (line.isEmpty()) continue;
    current += line + "\n";
  }
  r.headers = current;
  for (const QByteArray& line : current.split('\n')) {
    if (line.startsWith("HTTP/")) {
      // "HTTP/1.1 200 OK" and "HTTP/2 200" both have the status as their second word. A word that
      // is no number becomes 0, which success() rejects.
      const QList<QByteArray> parts = line.split(' ');
      if (parts.size() >= 2) r.status = parts[1].toInt();
      r.received = true;
    } else if (line.toLower().startsWith("last-modified:")) {
      // 14 is the length of "last-modified:". Only the comparison is lower-cased; the value keeps
      // its case for the date parser.
      r.lastModified = line.mid(14).trimmed();
    }
  }
}

class CurlProgramClient final : public HttpClient {
 public:
  // The flag is atomic because another thread may set it while a request blocks in runProcess,
  // which is given its address. Nothing sets it back, so a cancelled client stays cancelled.
  void cancel() override { cancelled_ = true; }

  HttpResponse head(const QString& url, double timeoutSeconds) override {
    HttpResponse r;
    if (!httpUrl(url)) {
      r.error = "not an http or https URL";
      return r;
    }
    if (cancelled_) {
      r.error = kCancelled;
      return r;
    }
    // The process gets five seconds more than curl's own --max-time, so that curl normally gives
    // up first and its message is there to report: 45 s for curl, 50 s for the process.
    const ProcessResult p = runProcess({"curl", "--silent", "--show-error", "--head", "--location", "--proto",
                                        "=http,https", "--max-time", std::to_string(timeoutSeconds), "--",
                                        url.toStdString()},
                                       timeoutSeconds + 5, {}, false, &cancelled_);
    if (p.cancelled) {
      r.error = kCancelled;
      return r;
    }
    if (!p.succeeded()) {
      r.error = QString::fromUtf8(p.err.trimmed());
      return r;
    }
    // With --head the headers are curl's standard output. A 404 also ends here, since curl exits
    // normally without --fail; the caller learns of it from the status.
    parseHeaders(p.out, r);
    return r;
  }

  HttpResponse get(const QString& url, double timeoutSeconds, qint64 maxBytes) override {
    HttpResponse r;
    if (!httpUrl(url)) {
      r.error = "not an http or https URL";
      return r;
    }
    if (cancelled_) {
      r.error = kCancelled;
      return r;
    }
    // Standard output carries the body here, so the headers go through a file of their own.
    const QString headerFile = temporaryFilePath("zm_update_headers.txt");
    const ProcessResult p = runProcess({"curl", "--silent", "--show-error", "--location", "--proto", "=http,https",
                                        "--max-time", std::to_string(timeoutSeconds), "--max-filesize",
                                        std::to_string(maxBytes), "--dump-header", headerFile.toStdString(), "--",
                                        url.toStdString()},
                                       timeoutSeconds + 5, {}, false, &cancelled_);
    // The header file is read and removed before the result is examined, so that a failed transfer
    // does not leave it behind.
    QFile headers(headerFile);
    if (headers.open(QIODevice::ReadOnly)) parseHeaders(headers.readAll(), r);
    headers.remove();
    if (!p.succeeded()) {
      // Headers may have come before the transfer broke off, and parseHeaders has then set
      // received. It is taken back so that a partial answer does not count as a success.
      r.received = false;
      r.error = p.cancelled ? QString(kCancelled) : QString::fromUtf8(p.err.trimmed());
      return r;
    }
    // curl may be unable to apply --max-filesize early when the server announces no length, so the
    // real size is checked too. A body of exactly maxBytes passes.
    if (p.out.size() > maxBytes) {
      r.received = false;
      r.error = "too large";
      return r;
    }
    r.body = p.out;
    return r;
  }

 private:
  std::atomic<bool> cancelled_{false};
};

}  // namespace

std::unique_ptr<HttpClient> makeDefaultHttpClient() { return std::make_unique<CurlProgramClient>(); }

QStringList updatedDataFiles(int year) {
  QStringList files = {
      "lvxfc_data_files/dxcclist.dat",       "lvxfc_data_files/geoloc_01.dtz", "lvxfc_data_files/rejected_prefixes.dat",
      "lvxfc_data_files/bearings.dat",       "lvxfc_data_files/countries.dat", "zmfc_data_files/amsat_tle.dat",
      "zmfc_data_files/celestrak_tle.dat",   "zmfc_data_files/kepler.dat",     "zmfc_data_files/mode.dat",
      "zmfc_data_files/cities.dat",          "zmfc_data_files/lotw_sat_names.dat", "zmfc_data_files/lotw_sats.dat",
      "lvxfc_data_files/cq.plist",           "lvxfc_data_files/itu.plist"};
  // For 2025 this adds 2025.txt and 2026.txt. Next year's file stands last, so if the server does
  // not have it yet, the run that stops there has no other files left to miss.
  for (int y : {year, year + 1}) files << QStringLiteral("zmfc_data_files/%1.txt").arg(y, 4, 10, QLatin1Char('0'));
  return files;
}

QStringList updatedDataFiles() {
  // The year is taken in UTC, so the list does not depend on the machine's time zone around New
  // Year.
  return updatedDataFiles(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(scheduler().wallNow()), Qt::UTC).date().year());
}

QDateTime parseLastModified(const QByteArray& header) {
  // The locale is fixed because the header's day and month names are English whatever the system
  // language.
  QDateTime t = QLocale(QLocale::English, QLocale::UnitedStates)
                    .toDateTime(QString::fromLatin1(header.trimmed()), "ddd, dd MMM yyyy HH:mm:ss 'GMT'");
  if (!t.isValid()) return {};
  // The quoted 'GMT' is matched as plain text, so the parsed time is still taken as local. Setting
  // the zone keeps the clock reading: 08:12:31 becomes 08:12:31 UTC and is not shifted.
  t.setTimeZone(QTimeZone::utc());
  return t;
}

// A failed request, a missing header and an unreadable date all give an invalid result; the log
// line tells them apart.
QDateTime remoteFileModDate(HttpClient& http, const QString& url) {
  const HttpResponse r = http.head(url, 45.0);
  if (!r.success()) {
    logf("remoteFileModDate:Error checking file %s on server. response:[%s]",
         QUrl(url).fileName().toUtf8().constData(),
         r.received ? QByteArray::number(r.status).constData() : r.error.toUtf8().constData());
    return {};
  }
  if (r.lastModified.isEmpty()) {
    // The header text comes from the server, so it is escaped and cut in length before it reaches
    // the log.
    logf("remoteFileModDate:Last modified date missing:[%s]", escapedBytesForLog(r.headers.simplified().constData(), 1024).c_str());
    return {};
  }
  const QDateTime t = parseLastModified(r.lastModified);
  if (!t.isValid())
    logf("remoteFileModDate:Error parsing last modified date:[%s] Exception:[%s]",
         escapedBytesForLog(r.lastModified.constData(), 256).c_str(),
         "the date does not match");
  return t;
}

// The two failure values steer the caller differently: -1 ends the whole run, while 0 after a
// failed download or write lets it go on with the next file.
int checkForDBUpdates(HttpClient& http, const QString& url, const QString& localPath) {
  threadMainWarning();
  const QString fileName = QUrl(url).fileName();
  const QString host = QUrl(url).host();
  const QDateTime remote = remoteFileModDate(http, url);
  if (!remote.isValid()) {
    logf("checkForDBUpdates:Error checking remoteFileModDate of %s on server %s", fileName.toUtf8().constData(),
         host.toUtf8().constData());
    return -1;
  }
  // An invalid local date counts as older than any server date and leads to a download. Equal
  // seconds count as current.
  const QDateTime local = localFileModDate(localPath);
  // Whole seconds: the header has no finer resolution.
  if (local.isValid() && local.toSecsSinceEpoch() >= remote.toSecsSinceEpoch()) return 0;
  const HttpResponse r = http.get(url, 45.0, kMaxDataFileBytes);
  // An empty body is refused even with a 2xx status, because it would replace a usable file with
  // nothing.
  if (!r.success() || r.body.isEmpty()) return 0;
  // No alert for data files: the old copy stays in use and the next run tries again.
  if (!saveOperatorFile(localPath, r.body, QStringLiteral("checkForDBUpdates"), TellOperator::logOnly)) return 0;
  logf("checkForDBUpdates:Downloaded Newer %s File from Server %s", fileName.toUtf8().constData(),
       host.toUtf8().constData());
  // With the server's date on the file, the next run compares two server dates and does not depend
  // on the local clock. The file must be open for setFileTime, and ReadWrite opens it without
  // truncating. If stamping fails the new contents stay and the file still counts as updated.
  QFile written(localPath);
  if (!written.open(QIODevice::ReadWrite) || !written.setFileTime(remote, QFileDevice::FileModificationTime))
    logf("checkForDBUpdates:Error setting file attributes for: %s - %s", localPath.toUtf8().constData(),
         written.errorString().toUtf8().constData());
  return 1;
}

// The root and the server path are joined without a separator, so serverRoot must end with a
// slash.
int checkForUpdatedFilesThread(HttpClient& http, const QString& serverRoot, const QString& dataPath) {
  const auto start = std::chrono::steady_clock::now();
  int updated = 0;
  const QStringList files = updatedDataFiles();
  for (const QString& serverPath : files) {
    // Only the last path section is kept, so files from both server folders land side by side in
    // dataPath and their names must differ.
    const QString name = serverPath.section('/', -1);
    const int result = checkForDBUpdates(http, serverRoot + serverPath, dataPath + "/" + name);
    if (result == 1) ++updated;
    // One missing date, a 404 included, ends the run. An unreachable server thus costs one
    // time-out and not one for each of the 16 files; files already updated stay counted.
    if (result == -1) break;
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (updated == 1) {
    logf("Check for updated files: %d file updated,  %0.2f seconds elapsed", updated, elapsed);
  } else {
    logf("Check for updated files: %d files updated, %0.2f seconds elapsed", updated, elapsed);
  }
  return updated;
}

// The rounding goes through float, so 1.1 comes back as the float nearest 1.1 widened to double,
// not as the double 1.1. Compare the result only with values that went the same way, as both sides
// of decideVersion do.
static double roundTwo(double v) { return std::round(static_cast<float>(v) * 100.0f) / 100.0f; }

// A test build must rank below its own release: 2.50 with build "250b3" gives 2.49, so a published
// 2.50 is newer. A short version that is no plain number, such as "1.2.3", reads as 0.
double runningVersion(const QString& shortVersion, const QString& build) {
  double v = shortVersion.toDouble();
  if (build.contains('b')) v -= 0.01;
  return roundTwo(v);
}

// "v2.51\n" gives 2.51. Only the ends are trimmed, so "2.51 beta 3" keeps its middle, fails to
// parse and gives 0.
double latestVersionFromData(const QByteArray& data) {
  QString text = QString::fromUtf8(data);
  qsizetype first = 0, last = text.size();
  while (first < last && !text[first].isDigit()) ++first;
  while (last > first && !text[last - 1].isDigit()) --last;
  const QString trimmed = text.mid(first, last - first);
  if (trimmed.isEmpty()) return 0;
  bool ok = false;
  const double v = trimmed.toDouble(&ok);
  return ok ? roundTwo(v) : 0;
}

// Zero must be tested first, since it would otherwise pass as "not newer" and be reported as up to
// date.
VersionOutcome decideVersion(double latest, double running, bool calledFromMenu) {
  if (latest == 0) return VersionOutcome::ServerError;
  if (latest > running) return VersionOutcome::NewerVersion;
  return calledFromMenu ? VersionOutcome::UpToDate : VersionOutcome::Silent;
}

// No response at all leads to the optional notification and Silent. A response with a bad status
// goes on with empty data, so latest stays 0 and the outcome is ServerError, even for a check not
// started from the menu.
VersionOutcome VersionCheck::finish(const HttpResponse& response, bool calledFromMenu) const {
  if (!response.received) {
    logf("checkForNewVersionOf:error:[%s], %s Cannot reach server.", response.error.toUtf8().constData(),
         programName.toUtf8().constData());
    if (notify) notify(QString("%1 Cannot reach the server").arg(programName), "Please check your internet connection.");
    return VersionOutcome::Silent;
  }
  const double running = runningVersion(shortVersion, build);
  double latest = 0;
  const QByteArray data = response.success() ? response.body : QByteArray();
  if (!data.isEmpty()) {
    latest = latestVersionFromData(data);
    if (latest == 0)
      logf("checkForUpdates:data:latestVersion:[%g] data.bytes:[%s] latestVersionString:[%s]", latest,
           data.left(200).constData(), QString::fromUtf8(data).trimmed().left(200).toUtf8().constData());
  } else {
    logLine("checkForUpdates:data missing");
  }
  logf("checkForUpdates:calledFromMenu:%s, version:[%s] adjusted:[%0.2f] Latest Available Version:[%0.2f]",
       calledFromMenu ? "YES" : "NO", build.toUtf8().constData(), running, latest);
  const VersionOutcome outcome = decideVersion(latest, running, calledFromMenu);
  switch (outcome) {
    case VersionOutcome::ServerError:
      ui::runAlert(QCoreApplication::translate("Zelmora", "Server Error"),
                   QCoreApplication::translate("Zelmora", "Error retrieving latest version number from server."),
                   {QCoreApplication::translate("Zelmora", "OK")});
      break;
    case VersionOutcome::NewerVersion: {
      const int answer = ui::runAlert(
          QString("There is a newer version of %1 available").arg(programName),
          QCoreApplication::translate("Zelmora", "Would you like to download it now ?"),
          {QCoreApplication::translate("Zelmora", "OK"), QCoreApplication::translate("Zelmora", "Later")});
      // Answer 0 is the first button, OK. The returned outcome is NewerVersion whichever button
      // was chosen.
      if (answer == 0) {
        const QString url = serverRoot + programName + ".html";
        // An unset openUrl is handled as a failed one: the address is logged.
        if (!openUrl || !openUrl(url)) logf("openUrlWithString:failed:[%s]", url.toUtf8().constData());
      }
      break;
    }
    case VersionOutcome::UpToDate:
      ui::runAlert(QString("%1 %2 is the latest release version").arg(programName, QString::asprintf("%0.2f", latest)),
                   QString("Your software (%1) is up to date.").arg(build), {QCoreApplication::translate("Zelmora", "OK")});
      break;
    case VersionOutcome::Silent:
      break;
  }
  return outcome;
}

}  // namespace zm
