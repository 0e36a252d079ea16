#pragma once
// The debug log: one text file per run in the debug-log folder, which standard error is redirected
// into; old files are purged at start and the size is watched by the maintenance timer.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace zm {

inline constexpr int64_t kDebugLogSwitchOffBytes = 10485760;   // above this the debug switches go off
inline constexpr int64_t kDebugLogWarningBytes = 104857600;    // above this a second notification
inline constexpr double kDebugLogMaxAgeSeconds = 604800.0;      // a week

struct DebugLogRedirect {
  QString path;     // this run's file
  bool redirected = false;
  QString error;    // the alert's informative text when not redirected
};

// Opens "<folder>/<yyyyMMdd_HHmmss>.txt" for appending and, only when that worked, makes it the
// standard error stream; then purges the folder of week-old logs.
DebugLogRedirect redirectConsoleLogToDocumentFolder(const QString& debugFolder, const QDateTime& startTime);

// What the size check asks of the program (switches and notifications are applied on the main queue).
struct DebugLogSizeCheck {
  int64_t size = 0;
  bool turnDebugSwitchesOff = false;
  QStringList notifications;  // texts for user notifications titled "Debug Log"
};
DebugLogSizeCheck checkDebugLogSize(const QString& logPath, bool radioDebug, bool rotorDebug);

// Deletes files of one extension older than the age; nothing for ages under an hour, short folder
// paths, an empty extension or folders with fewer than ten entries. Returns the bytes freed.
int64_t purgeFilesAtPath(const QString& folder, double olderThanSeconds, const QString& extension);

}  // namespace zm
