#include "foundation/ui/ExitWindows.h"

#include <QApplication>
#include <QWidget>

namespace zm::ui {

namespace {

// An action that runs as a field loses the focus may give it to another field; a few rounds settle it.
constexpr int kFocusRounds = 4;

void takeFocusFromEveryWindow() {
  for (int round = 0; round < kFocusRounds; ++round) {
    // As when another program is activated: the focused field gets its focus-out now.
    if (QApplication::activeWindow()) QApplication::setActiveWindow(nullptr);
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return;
    focus->clearFocus();
  }
}

}  // namespace

void endEditingForExit() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  // An open menu or a combo box's list first: it holds the keyboard and gives the focus back as it closes.
  for (int i = 0; i < kFocusRounds; ++i) {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) break;
    popup->close();
  }
  takeFocusFromEveryWindow();
}

void putAwayWindowsForExit() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  endEditingForExit();
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible()) window->hide();
  // What the actions above opened or focused meanwhile.
  takeFocusFromEveryWindow();
}

void disconnectWindow(QWidget* window, const QObject* receiver) {
  if (!window || !receiver) return;
  QObject::disconnect(window, nullptr, receiver, nullptr);
  for (QObject* child : window->findChildren<QObject*>()) QObject::disconnect(child, nullptr, receiver, nullptr);
}

}  // namespace zm::ui
