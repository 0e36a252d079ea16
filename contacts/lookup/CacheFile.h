#pragma once
// Reading one file of the sibling logger's caches. The files are outside input: a name there may be a
// pipe, a device or a crafted giant, and the lookup runs on the main thread.

#include <QByteArray>
#include <QString>

#include <optional>

namespace zm {

// Callbook replies are a few kilobytes; anything far beyond is no reply of these services.
inline constexpr qint64 kMaxCallbookReplyBytes = 1024 * 1024;

// The whole file when it is a regular file of at most maxBytes. Nothing otherwise: a file that cannot
// be opened quietly (a miss), anything else with one log line naming the caller and the path. Never
// waits on a pipe or a device.
std::optional<QByteArray> readCacheFile(const QString& path, qint64 maxBytes, const char* caller);

}  // namespace zm
