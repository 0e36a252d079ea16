#pragma once
// The companion's debug log: standard error appended to "<folder>/<yyyyMMdd_HHmmss> Selenar.txt".

#include <QDateTime>
#include <QString>

namespace zm {

// The folder of the companion's debug logs (the sibling logger's; not created here).
QString selenarDebugFolder();
// Opens the file first and replaces standard error only when that worked, so no line is lost.
// The file's path, or empty when standard error stays as it was (logged).
QString openSelenarDebugLog(const QString& debugFolder, const QDateTime& when);

}  // namespace zm
