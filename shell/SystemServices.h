#pragma once
// The shell's small system services: the administrator test (platform/account.h), the long version
// text, the check that a data file can be read (with its alert), and the logging of a command's output
// line by line.

#include "platform/account.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zm {

// Each line feed ends one logged line.
void displayOutput(const QString& text);

using AlertRunner = std::function<int(const QString& message, const QString& informative, const QStringList& buttons)>;
// An empty path: false. A missing file: logged, false. Readable: logged, true. Unreadable: logged, the
// access alert shown through the runner (when there is one), false.
bool fileAndFolderAlert(const QString& path, const AlertRunner& runAlert);

}  // namespace zm
