#pragma once
// The accessibility bridge's toggle of a checkable control, as a screen reader or a scripted operator
// uses it: "Toggle" where the control offers it (it changes the state without a click), else "Press"
// (a checkable menu item offers only that). An action is reached as an item of a menu that holds it.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QMenu>

namespace zm::test {

inline bool accessibleToggle(QObject* control) {
  QAccessibleInterface* iface = nullptr;
  if (auto* action = qobject_cast<QAction*>(control)) {
    for (QObject* holder : action->associatedObjects()) {
      auto* menu = qobject_cast<QMenu*>(holder);
      QAccessibleInterface* menuIface = menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
      for (int i = 0; menuIface && !iface && i < menuIface->childCount(); ++i)
        if (QAccessibleInterface* item = menuIface->child(i); item && item->object() == action) iface = item;
      if (iface) break;
    }
  } else {
    iface = QAccessible::queryAccessibleInterface(control);
  }
  QAccessibleActionInterface* actions = iface ? iface->actionInterface() : nullptr;
  if (!actions) return false;
  const QStringList names = actions->actionNames();
  const QString name = names.contains(QAccessibleActionInterface::toggleAction())
                           ? QAccessibleActionInterface::toggleAction()
                           : QAccessibleActionInterface::pressAction();
  if (!names.contains(name)) return false;
  actions->doAction(name);
  return true;
}

}  // namespace zm::test
