/*
 * Renders widgets into images with QWidget::render, so nothing is read from the screen.
 * get2dPngData crops to the part its ancestors leave visible and encodes that as PNG, and
 * prefsScreenShot decodes the result again. The other functions take the whole view or window at
 * its full size.
 */
#include "maps/ui/ViewImages.h"

#include "platform/log.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace zm {

QRect visibleRectOf(const QWidget* view) {
  QRect r = view->rect();
  for (const QWidget* w = view->parentWidget(); w; w = w->parentWidget()) {
    // Each ancestor's rectangle is brought into the view's own coordinates before clipping. A
    // 2048x1024 map scrolled 500 right in an 800x600 viewport gives (500, 0, 800, 600).
    r = r.intersected(QRect(view->mapFrom(w, QPoint(0, 0)), w->size()));
    if (w->isWindow()) break;
  }
  return r;
}

QByteArray get2dPngData(QWidget* view, double compressionFactor) {
  const QRect r = view ? visibleRectOf(view) : QRect();
  QImage image;
  if (!r.isEmpty()) {
    image = QImage(r.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view->render(&image, QPoint(), QRegion(r));
  }
  if (image.isNull()) {
    logLine("get2dPngData:no imageRep");
    return {};
  }
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  // Finiteness is tested first because std::clamp lets NaN through and lround has no defined
  // result for it. A factor of 0.8 gives quality 20; NaN counts as 0 and gives 100.
  const double f = std::clamp(std::isfinite(compressionFactor) ? compressionFactor : 0.0, 0.0, 1.0);
  writer.setQuality(static_cast<int>(std::lround((1.0 - f) * 100)));  // PNG: 0 is the smallest file
  if (!writer.write(image) || data.isEmpty()) {
    logLine("get2dPngData:no pngData");
    return {};
  }
  return data;
}

QImage imageRepresentation(QWidget* view) {
  QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  view->render(&image);
  return image;
}

QImage imageDrawn(QWidget* view) {
  if (view->size().isEmpty()) return {};
  return imageRepresentation(view);
}

QImage screenShot(QWidget* view) { return imageRepresentation(view); }

QImage screenShotExperimental(QWidget* view) { return imageRepresentation(view); }

QImage screenshotOfWindow(QWidget* view) {
  QWidget* window = view->window();
  QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  window->render(&image);
  return image.scaled(view->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage prefsScreenShot(QWidget* view) {
  const QByteArray data = get2dPngData(view, 0.8);
  if (data.isEmpty()) return {};
  return QImage::fromData(data, "PNG");
}

}  // namespace zm
