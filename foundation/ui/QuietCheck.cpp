/*
 * Sets a button's or action's checked state while all its signals are blocked; the blocker
 * restores the former blocking state on return.
 */
#include "foundation/ui/QuietCheck.h"

#include <QAbstractButton>
#include <QAction>
#include <QSignalBlocker>

namespace zm::ui {

void setCheckedQuietly(QAbstractButton* button, bool on) {
  if (!button) return;
  const QSignalBlocker block(button);
  button->setChecked(on);
}

void setCheckedQuietly(QAction* action, bool on) {
  if (!action) return;
  const QSignalBlocker block(action);
  action->setChecked(on);
}

}  // namespace zm::ui
