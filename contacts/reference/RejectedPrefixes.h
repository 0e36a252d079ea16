#pragma once
// The replaceable list of callsign parts that name no location ("rejected_prefixes.dat" in the data
// folder), handed to the callsign rules at start-up, and the continent tallies' reset.

#include <QMap>
#include <QSet>
#include <QString>

#include <functional>

namespace zm {

// Answers whether the file can be read, alerting the user when it exists but cannot (the shell's
// fileAndFolderAlert in the program's window appearance).
using FileAccessCheck = std::function<bool(const QString& path)>;

// Reads the data folder's "rejected_prefixes.dat" (empty lines and "//" lines skipped, line ends
// removed, entries otherwise as written) and makes the entries the word set of nonIdentifyingPrefix,
// also when there are none (the built-in words then apply). Returns the set.
QSet<QString> loadRejectedPrefixes(const QString& dataPath, const FileAccessCheck& fileAndFolderAlert);

// Sets the count of every continent code to 0 in both tallies; a missing tally is left alone.
void zeroContinents(QMap<QString, int>* workedContinents, QMap<QString, int>* confirmedContinents);

}  // namespace zm
