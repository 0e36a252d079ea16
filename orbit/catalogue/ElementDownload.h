#pragma once
// The element sources and the decisions around a download, as plain functions: the address of a
// source, whether the server holds a newer file, and what a fetched reply may be stored as.

#include <QDateTime>
#include <QString>

#include <optional>

namespace zm::keps {

// The two sources by index; any other index is invalid.
inline constexpr int kAmsat = 1;
inline constexpr int kCelestrak = 2;

QString defaultSourceURL(int index);      // empty for an invalid index
QString sourceName(int index);            // "Amsat", "Celestrak", or empty
QString replacementFileName(int index);   // "amsat_tle.dat", "celestrak_tle.dat", or empty
QString serverModDateKey(int index);      // the settings key of the stored server time, or empty

// kepSourceToURL:kepSourceName: The replacement file in dataPath (line breaks removed) or the
// default address; sets name for a valid index, returns empty and leaves name for another.
QString kepSourceToURL(int index, QString& name, const QString& dataPath);

// Whether a server time should be downloaded over the stored one: unknown times answer yes, equal
// ones no.
bool serverFileIsNewer(const std::optional<QDateTime>& server, const std::optional<QDateTime>& stored);

// The file-time formatter: "yyyy/MM/dd HH:mm z" in UTC.
QString fileTimeText(const QDateTime& time);

}  // namespace zm::keps
