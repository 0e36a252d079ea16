/*
 * Builds the problem report as files in a folder and tries to mail them. sendProblemReport reads
 * the log, shortens it with debugLogReportText, puts the request for a description above it with
 * problemReportBody, then writes the text and the pictures. The list of files written becomes the
 * list of attachments. If mailing isn't possible or fails, the same files stay in the folder and
 * the folder is opened.
 */
#include "shell/ProblemReport.h"

#include "foundation/FileHelpers.h"
#include "platform/log.h"
#include "platform/process.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace zm {

namespace {

bool writeFile(const QString& path, const QByteArray& data) {
  return saveOperatorFile(path, data, QStringLiteral("sendDebugLog"), TellOperator::logOnly);
}

}  // namespace

// The limit is exactly twice the part size, so head and tail can't overlap. A log of 25,000,000
// characters is announced as "25.00 MB" and loses the 4,028,480 characters in the middle. The size
// counts QString characters, not bytes.
QString debugLogReportText(const QString& log) {
  if (log.size() <= kProblemReportMaxCharacters) return log;
  return QString::asprintf("The Debug Log is %0.2f MB - too large to email.\n\nSending head and tail...\n\n",
                           static_cast<double>(log.size()) / 1000000.0) +
         log.left(kProblemReportPartCharacters) + "\n\n* * * * * * *\n\n" + log.right(kProblemReportPartCharacters);
}

QString problemReportBody(const QString& logText) {
  return QStringLiteral(
             "Please enter problem description and the steps required to reproduce it here:\n\n\n\n"
             "----------------------------------------------------------------------\n\nZelmora Debug Log.\n\n") +
         logText;
}

// The two early returns leave `saved` false and `files` empty, with `folder` already filled in.
// After them `saved` is true whether or not the mail goes out.
ProblemReportOutcome sendProblemReport(const ProblemReportRequest& request) {
  ProblemReportOutcome outcome;
  outcome.folder = request.reportFolder;
  logLine(QString(70, '-') + "\n");
  QString log;
  QFile file(request.debugLogFilePath);
  if (file.open(QIODevice::ReadOnly)) {
    log = QString::fromUtf8(file.readAll());
  } else {
    // An unreadable log doesn't stop the report: the text goes out with an empty log and the
    // pictures.
    logf("sendDebugLog:cannot read %s: %s", request.debugLogFilePath.toUtf8().constData(),
         file.errorString().toUtf8().constData());
  }
  if (!QDir().mkpath(request.reportFolder)) {
    logf("sendDebugLog:cannot make the folder %s", request.reportFolder.toUtf8().constData());
    return outcome;
  }
  const QString bodyPath = request.reportFolder + "/Zelmora Debug Log.txt";
  if (!writeFile(bodyPath, problemReportBody(debugLogReportText(log)).toUtf8())) {
    logf("sendDebugLog:cannot write %s", bodyPath.toUtf8().constData());
    return outcome;
  }
  outcome.files << bodyPath;
  for (const ProblemReportPicture& picture : request.pictures) {
    const QString path = request.reportFolder + "/" + picture.fileName;
    QByteArray png;
    QBuffer buffer(&png);
    // The tests run in order and stop at the first failure. The PNG is encoded in memory first, so
    // a failed encoding writes no file, and a failed picture is left out without ending the
    // report.
    if (picture.image.isNull() || !buffer.open(QIODevice::WriteOnly) || !picture.image.save(&buffer, "PNG") ||
        !writeFile(path, png)) {
      logf("sendDebugLog:no picture %s", picture.fileName.toUtf8().constData());
      continue;
    }
    outcome.files << path;
  }
  outcome.saved = true;

  const QString mailer = QStandardPaths::findExecutable("xdg-email");
  if (!mailer.isEmpty()) {
    // Each argument is an element of its own, so the spaces in "Zelmora Debug Log.txt" don't split
    // the path. The address follows all the options.
    std::vector<std::string> argv = {mailer.toStdString(), "--subject", kProblemReportSubject, "--body",
                                     "Please enter problem description and the steps required to reproduce it "
                                     "here. The debug log and the preference pictures are attached.\n"};
    for (const QString& f : outcome.files) {
      argv.push_back("--attach");
      argv.push_back(f.toStdString());
    }
    argv.push_back(request.supportAddress.toStdString());
    const ProcessResult r = runProcess(argv, 60.0);
    if (r.succeeded()) {
      outcome.mailed = true;
      logLine("appController:didShareItems");
      return outcome;
    }
    // A failed mailer falls through to the same ending as a missing one: the folder is opened.
    logf("appController:sharingService Error:xdg-email exit %d %s", r.exitCode, r.err.trimmed().constData());
  } else {
    logLine("sendDebugLog:no mail client (xdg-email); the report is saved instead");
  }
  logf("sendDebugLog:report saved in %s", request.reportFolder.toUtf8().constData());
  openFileWithApp(request.reportFolder, "Finder");
  return outcome;
}

void showDebugLogFolder(const QString& debugFolder) {
  // The empty test is needed because QDir takes an empty path as the current directory, which
  // would pass exists().
  if (debugFolder.isEmpty() || !QDir(debugFolder).exists()) {
    logf("showDebugLogFolder:no folder %s", debugFolder.toUtf8().constData());
    return;
  }
  // The desktop's file viewer, not waited for.
  openFileWithApp(debugFolder, "Finder");
}

}  // namespace zm
