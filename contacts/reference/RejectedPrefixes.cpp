/*
 * Loads the list of callsign parts that name no location, hands it to the callsign rules, and
 * resets the continent tallies. A failed check or read is not fatal: the set is then empty and is
 * still handed on.
 */
#include "contacts/reference/RejectedPrefixes.h"

#include "contacts/reference/ReferenceFiles.h"
#include "foundation/Callsign.h"
#include "foundation/StringAdditions.h"
#include "platform/log.h"

namespace zm {

QSet<QString> loadRejectedPrefixes(const QString& dataPath, const FileAccessCheck& fileAndFolderAlert) {
  QSet<QString> rejected;
  const QString path = dataPath + "/rejected_prefixes.dat";
  // An empty check function counts as "cannot be read", so the file is then not opened.
  if (fileAndFolderAlert && fileAndFolderAlert(path)) {
    QString error;
    const std::optional<QStringList> lines = readReferenceFileLines(path, &error);
    if (!lines) logLine(QString("loadRejectedPrefixes:error:[%1] reading prefixes from:%2").arg(error, path));
    if (lines && !lines->isEmpty()) {
      for (const QString& line : *lines) {
        if (line.isEmpty() || line.startsWith(QLatin1String("//"))) continue;
        const QString entry = removeLineControls(line);
        // A line holding only a carriage return passes the test above and becomes empty once its
        // line end is removed, so it is tested again.
        if (!entry.isEmpty()) rejected.insert(entry);
      }
    } else {
      logLine(QString("loadRejectedPrefixes:no lines read from %1").arg(path));
    }
  }
  // This stands outside the branch so that it runs on every path and replaces the earlier words
  // even when nothing was read.
  setNonIdentifyingPrefixes(rejected);
  logf("setNonIdentifyingPrefixes:loaded with %d downloaded prefixes", static_cast<int>(rejected.size()));
  return rejected;
}

void zeroContinents(QMap<QString, int>* workedContinents, QMap<QString, int>* confirmedContinents) {
  static const char* const kContinents[] = {"AS", "EU", "AF", "OC", "NA", "SA", "AN"};
  for (QMap<QString, int>* tally : {workedContinents, confirmedContinents}) {
    if (!tally) continue;
    // The maps are not cleared, so a key outside this list keeps its count.
    for (const char* code : kContinents) tally->insert(QString::fromLatin1(code), 0);
  }
}

}  // namespace zm
