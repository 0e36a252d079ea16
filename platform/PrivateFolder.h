#pragma once
// Folders of this user's that nobody else may write into: what the programs keep under fixed names
// there cannot be planted or swapped by another account.

#include <QString>

namespace zm::paths {

// "$XDG_RUNTIME_DIR/zelmora", or empty when there is no runtime folder. Creates nothing.
QString runtimeFolder();

// Makes the folder when it is missing (0700, its parent must exist). True when the path itself (not
// a link to elsewhere) is a folder owned by this user that no other account may write into; logged
// when not.
bool ensurePrivateFolder(const QString& path);
// The same test without making anything: false for a missing folder (not logged) and for one that is
// not private (logged).
bool isPrivateFolder(const QString& path);

}  // namespace zm::paths
