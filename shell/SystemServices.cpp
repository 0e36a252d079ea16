/*
 * Writes multi-line text to the log one line at a time, and checks that a path exists and can be
 * read, with an alert when it cannot.
 */
#include "shell/SystemServices.h"

#include "platform/log.h"

#include <QFileInfo>

namespace zm {

void displayOutput(const QString& text) {
  // Empty parts are kept, so a blank line within the text is logged as a blank line.
  for (const QString& line : text.split('\n')) logLine(line);
}

bool fileAndFolderAlert(const QString& path, const AlertRunner& runAlert) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  if (!info.exists()) {
    logLine(QStringLiteral("fileAndFolderAlert:%1 does not exist.").arg(path));
    return false;
  }
  // Tests the permissions of the current user without opening the file. The alert below is shown
  // only for a path that exists but fails this test, and the button chosen is ignored.
  if (info.isReadable()) {
    logLine(QStringLiteral("fileAndFolderAlert:Files and Folders access:YES for %1").arg(path));
    return true;
  }
  logLine("fileAndFolderAlert:No Files and Folders access. Please enable Files and Folders Access in the System "
          "Preferences / Security & Privacy / Privacy panel.");
  // The same alert title; the advice is this system's: the file's permissions.
  if (runAlert)
    runAlert(QStringLiteral("No Files and Folders access"),
             QStringLiteral("Zelmora cannot read %1. Please give your user read access to it.").arg(path),
             {QStringLiteral("OK")});
  return false;
}

}  // namespace zm
