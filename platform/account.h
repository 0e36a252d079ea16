#pragma once
// The user's account: the one administrator test of the programs.

#include <QString>
#include <QStringList>

namespace zm {

// Whether the user may administer the machine: root, or a member of "admin", "sudo" or "wheel".
// A missing group counts as no.
bool hasAdminPrivileges();
bool userInGroups(const QString& userName, const QStringList& groups);

}  // namespace zm
