#pragma once
// A checkable control acts on its state change (toggled), whatever caused it: a click, a key, the
// accessibility toggle or a menu command. When the program itself shows a state from its settings or
// records, it sets the control through these, so the control's action does not run again.

class QAbstractButton;
class QAction;

namespace zm::ui {

void setCheckedQuietly(QAbstractButton* button, bool on);
void setCheckedQuietly(QAction* action, bool on);

}  // namespace zm::ui
