/*
 * Writes a window's placement to the settings as text and reads it back, fitting it to a screen
 * before it is applied. Restoring starts from the window's current geometry, replaces it with a
 * readable saved frame, picks a screen by the frame's centre, settles the size and only then the
 * position, because the position limits depend on the final size.
 */
#include "app/ui/WindowFrame.h"

#include "platform/defaults.h"
#include "platform/log.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace zm {

namespace {
const char* const kFrameKey = "main_window_frame";
const char* const kMaximizedKey = "main_window_maximized";
}  // namespace

// Sizes are clamped first, so the upper position limit cannot fall below the lower one, which
// std::clamp requires. QRect's right() is left + width - 1, hence the + 1: on a 1920-wide area
// starting at 0, a 400-wide frame at x 1800 moves to 1919 - 400 + 1 = 1520.
QRect frameWithinScreen(const QRect& frame, const QRect& available) {
  if (!available.isValid()) return frame;
  const int width = std::clamp(frame.width(), 1, available.width());
  const int height = std::clamp(frame.height(), 1, available.height());
  const int x = std::clamp(frame.x(), available.left(), available.right() - width + 1);
  const int y = std::clamp(frame.y(), available.top(), available.bottom() - height + 1);
  return {x, y, width, height};
}

void saveWindowFrame(const QWidget& window, Defaults& defaults) {
  // While maximized or full screen, geometry() is the enlarged size, so the normal one is stored.
  const QRect frame = window.isMaximized() || window.isFullScreen() ? window.normalGeometry() : window.geometry();
  if (!frame.isValid()) return;
  defaults.setValue(kFrameKey, QStringLiteral("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()));
  defaults.setValue(kMaximizedKey, window.isMaximized());
}

void restoreWindowFrame(QWidget& window, const Defaults& defaults) {
  QRect frame = window.geometry();
  const QStringList parts = defaults.stringForKey(kFrameKey).split(' ', Qt::SkipEmptyParts);
  if (parts.size() == 4) {
    bool ok[4] = {};
    const QRect saved(parts[0].toInt(&ok[0]), parts[1].toInt(&ok[1]), parts[2].toInt(&ok[2]), parts[3].toInt(&ok[3]));
    if (ok[0] && ok[1] && ok[2] && ok[3] && saved.isValid()) {
      frame = saved;
    } else {
      logLine(QStringLiteral("restoreWindowFrame:ignored the saved frame [%1]").arg(parts.join(' ')));
    }
  }
  // screenAt gives null when the centre lies on no screen, as after a monitor is unplugged; the
  // window's own screen, then the primary one, stands in.
  const QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (!screen) screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect available = screen->availableGeometry();
    // Contents that want more than the screen are squeezed rather than pushed off its edge.
    const QSize wanted = window.minimumSizeHint();
    if (wanted.width() > available.width() || wanted.height() > available.height()) {
      logLine(QStringLiteral("restoreWindowFrame:the window wants %1x%2, the screen has %3x%4")
                  .arg(wanted.width())
                  .arg(wanted.height())
                  .arg(available.width())
                  .arg(available.height()));
      // The layout's constraint goes first, since it could otherwise enforce its own larger
      // minimum.
      if (window.layout()) window.layout()->setSizeConstraint(QLayout::SetNoConstraint);
      window.setMinimumSize(wanted.boundedTo(available.size()));
    }
    // The size the window will take, then a place where all of it shows.
    frame.setSize(frame.size().expandedTo(wanted.boundedTo(available.size())));
    frame = frameWithinScreen(frame, available);
  }
  window.setGeometry(frame);
  // Maximizing comes after setGeometry, so leaving that state has a normal frame to return to.
  if (defaults.boolForKey(kMaximizedKey)) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

}  // namespace zm
