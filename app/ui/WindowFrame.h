#pragma once
// The main window's frame, kept in the settings at quit ("main_window_frame": "x y width height" of
// the normal frame, "main_window_maximized") and brought back within the screen it opens on, so a
// frame saved on a larger screen, or one grown by its docks, never opens off the screen's edge.

#include <QRect>

class QWidget;

namespace zm {

class Defaults;

// The frame moved, and shrunk where it must be, to lie within the available area.
QRect frameWithinScreen(const QRect& frame, const QRect& available);

void saveWindowFrame(const QWidget& window, Defaults& defaults);
// Call before the first show: the saved frame (or the window's own size) within the screen.
void restoreWindowFrame(QWidget& window, const Defaults& defaults);

}  // namespace zm
