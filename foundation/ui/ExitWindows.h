#pragma once
// The first step of a program's end, before any of its parts is stopped or destroyed: the windows are
// put away while everything they call is still whole.
//
// A field being edited finishes its edit now (as it does when the operator clicks elsewhere), and no
// window keeps the focus: a window that loses it later, when it closes or is destroyed, would run its
// fields' "editing finished" actions against parts already taken down.

class QObject;
class QWidget;

namespace zm::ui {

// Closes open menus and pop-ups and takes the focus from every window, running the actions that follow
// it now; the windows stay as they are, for what the program saves about them.
void endEditingForExit();
// endEditingForExit, then every top-level window hidden, so that none is given the focus again before
// it is destroyed. Safe to call more than once.
void putAwayWindowsForExit();

// Cuts every connection from the window and the widgets inside it to the receiver, so that nothing the
// window does reaches a receiver being destroyed.
void disconnectWindow(QWidget* window, const QObject* receiver);

}  // namespace zm::ui
