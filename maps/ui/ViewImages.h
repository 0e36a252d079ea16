#pragma once
// Images of views for snapshots, the map screenshot upload and the problem report.

#include <QByteArray>
#include <QImage>
#include <QRect>

class QWidget;

namespace zm {

// The part of the view not hidden by its ancestors (the scroll view's visible part of the map).
QRect visibleRectOf(const QWidget* view);

// PNG of the view's visible part, not interlaced; compressionFactor 0..1 is the effort spent on
// making the file small (lossless either way). Empty, with a log line, when no image was made.
QByteArray get2dPngData(QWidget* view, double compressionFactor);

// The whole view as drawn.
QImage imageRepresentation(QWidget* view);
// The whole view with an alpha channel; null when none could be made.
QImage imageDrawn(QWidget* view);
QImage screenShot(QWidget* view);
QImage screenShotExperimental(QWidget* view);
// The view's window alone, sized to the view's bounds.
QImage screenshotOfWindow(QWidget* view);
// The image of the view's visible part through get2dPngData at 0.8; null when none.
QImage prefsScreenShot(QWidget* view);

}  // namespace zm
