#pragma once
// The accessibility bridge's toggle of a checkable control, as a screen reader or a scripted operator
// uses it: "Toggle" where the control offers it (it changes the state without a click), else "Press"
// (a checkable menu item offers only that). An action is reached as an item of a menu that holds it,
// without the menu being opened. The state a screen reader reads is read the same way.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QMenu>

#include <optional>

namespace zm::test {

inline QAccessibleInterface* accessibleInterfaceOf(QObject* control) {
  auto* action = qobject_cast<QAction*>(control);
  if (!action) return QAccessible::queryAccessibleInterface(control);
  for (QObject* holder : action->associatedObjects()) {
    auto* menu = qobject_cast<QMenu*>(holder);
    QAccessibleInterface* menuIface = menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
    for (int i = 0; menuIface && i < menuIface->childCount(); ++i)
      if (QAccessibleInterface* item = menuIface->child(i); item && item->object() == action) return item;
  }
  return nullptr;
}

inline bool accessibleToggle(QObject* control) {
  QAccessibleInterface* iface = accessibleInterfaceOf(control);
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

// Whether the bridge reports the control checked; nothing when it does not reach the control.
inline std::optional<bool> accessibleChecked(QObject* control) {
  QAccessibleInterface* iface = accessibleInterfaceOf(control);
  if (!iface) return std::nullopt;
  return static_cast<bool>(iface->state().checked);
}

}  // namespace zm::test
