#pragma once
// Writes that never leave a file cut short: a rewrite goes to a new file beside the old one and
// replaces it only once every byte is written and on disk; an append that cannot be completed is
// taken back. A full disk, a quota or a file-size limit then leaves the old file whole.

#include <QByteArray>
#include <QString>

#include <ctime>

namespace zm {

struct FileWriteResult {
  bool ok = false;
  int error = 0;      // errno of the first failure (EFBIG, ENOSPC, ...), 0 on success
  QString step;       // what failed: "open", "write", "sync", "close", "rename"
};

// Replaces the file at path (a link is followed to the file it names) with data. The new file keeps
// the old one's permissions; on any failure the new file is removed and the old one is untouched.
FileWriteResult replaceFileContents(const QString& path, const QByteArray& data);

// Appends data to the file (created when missing); a short write is cut off
// again, so the file ends where it ended before.
FileWriteResult appendWhole(const QString& path, const QByteArray& data);

// Removes the temporary files that rewrites of files in the folder left behind when their run ended
// during the write: names of the rewrite's own pattern, regular files of this user last modified
// before `before` (seconds since the epoch). With fileName, only the temporaries of that file. A link
// or any other kind of file is left alone, nothing is followed, and each removal is logged. Returns
// how many were removed.
int removeStaleWriteTemporaries(const QString& folder, std::time_t before, const QString& fileName = {});

// "No space left on device (28)"-style text for a failure, for log lines and messages.
QString describeFileWriteError(const FileWriteResult& result);

}  // namespace zm
