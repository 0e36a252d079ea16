/*
 * Builds turned, mirrored or resized images and leaves the source untouched. For a photo,
 * exifOrientation reads the tag from the encoded bytes, imageFromDataWithoutOrientation decodes
 * the same bytes unturned, and imageRotatedByExifTag applies the tag, using imageRotated for the
 * turns. Decoding has to leave the orientation alone, or the picture would be turned twice.
 */
#include "foundation/ui/ImageAdditions.h"

#include "platform/log.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace zm::ui {
namespace {

constexpr qreal kMaxRotatedPoints = 8192;

// Qt's transform turns clockwise on screen (y down), the opposite of the angle's sense here.
QImage turnedExactly(const QImage& image, int screenClockwiseDegrees) {
  return image.transformed(QTransform().rotate(screenClockwiseDegrees));
}

}  // namespace

QImage imageRotated(const QImage& image, float degrees) {
  if (std::fmod(degrees, 90.0f) != 0.0f)
    logLine("NSImage(Rotated): This code has only been tested for multiples of 90 degrees. (TODO: test and remove "
            "this line)");

  // fmod keeps the sign, so 450 becomes 90 and -450 becomes -90; the tests below therefore name
  // both forms of each turn. An infinite or NaN angle becomes NaN and returns the image as it is.
  const float angle = std::fmod(degrees, 360.0f);
  if (angle == 0.0f || !std::isfinite(angle)) return image;

  // The limit is in points, not pixels: 10000 pixels at a device pixel ratio of 2 are 5000 points
  // and pass.
  const QSizeF points = image.deviceIndependentSize();
  if (points.width() > kMaxRotatedPoints || points.height() > kMaxRotatedPoints) {
    logLine(QString::asprintf("imageRotated: Too Large:width: %f, height: %f, ", points.width(), points.height()));
    return image;
  }
  if (image.isNull()) return image;

  if (angle == 90.0f || angle == -270.0f) return turnedExactly(image, -90);
  if (angle == -90.0f || angle == 270.0f) return turnedExactly(image, 90);
  if (angle == 180.0f || angle == -180.0f) return turnedExactly(image, 180);

  // The margin is 20 points in pixels: 400 by 300 at a ratio of 2 gives a side of 440.
  const int side = std::max(image.width(), image.height()) + static_cast<int>(std::lround(20 * image.devicePixelRatio()));
  QImage turned(side, side, QImage::Format_ARGB32_Premultiplied);
  turned.fill(Qt::transparent);
  QPainter painter(&turned);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  // The origin moves to the middle of the square first, so that the turn is about the centre.
  painter.translate(side / 2.0, side / 2.0);
  // QPainter turns clockwise for a positive angle, hence the minus sign.
  painter.rotate(-angle);
  painter.drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0), image);
  painter.end();
  // Set only after painting, so that the painter's coordinates above are plain pixels.
  turned.setDevicePixelRatio(image.devicePixelRatio());
  return turned;
}

QImage imageRotatedByExifTag(const QImage& image, int orientation) {
  // The orientation says how the stored picture must be changed to be seen upright; mirroring comes
  // first, then the turn.
  switch (orientation) {
    case 2:
      return image.mirrored(true, false);
    case 3:
      return imageRotated(image, 180);
    case 4:
      return image.mirrored(false, true);
    // For 5, mirroring sends pixel (x, y) to (w-1-x, y) and the turn sends that to (y, x), a flip
    // about the main diagonal. 7 turns the other way and flips about the other diagonal.
    case 5:
      return imageRotated(image.mirrored(true, false), 90);
    case 6:
      return imageRotated(image, -90);
    case 7:
      return imageRotated(image.mirrored(true, false), -90);
    case 8:
      return imageRotated(image, 90);
    default:
      return image;
  }
}

int exifOrientation(const QByteArray& imageData) {
  QBuffer buffer;
  buffer.setData(imageData);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  switch (reader.transformation()) {
    case QImageIOHandler::TransformationMirror:
      return 2;
    case QImageIOHandler::TransformationRotate180:
      return 3;
    case QImageIOHandler::TransformationFlip:
      return 4;
    // Qt describes this as a top-to-bottom flip and a clockwise quarter turn, which gives the same
    // picture as the left-to-right mirror and counter-clockwise turn used for 5 above.
    case QImageIOHandler::TransformationFlipAndRotate90:
      return 5;
    case QImageIOHandler::TransformationRotate90:
      return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90:
      return 7;
    case QImageIOHandler::TransformationRotate270:
      return 8;
    default:
      return 0;
  }
}

QImage imageFromDataWithoutOrientation(const QByteArray& imageData) {
  QBuffer buffer;
  buffer.setData(imageData);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(false);
  // Data that cannot be decoded gives a null image.
  return reader.read();
}

QImage resizedImage(const QImage& image, const QSize& pixelSize) {
  if (image.isNull() || pixelSize.isEmpty()) return {};
  QImage resized(pixelSize, QImage::Format_RGBA8888);
  resized.fill(Qt::transparent);
  QPainter painter(&resized);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The proportions are not kept: 400 by 200 drawn into 100 by 100 is squeezed to half its
  // relative width.
  painter.drawImage(QRect(QPoint(0, 0), pixelSize), image);
  painter.end();
  return resized;
}

void setImageAndFrame(QLabel* view, const QImage& image) {
  if (!view) return;
  // Sized in points, so 200 by 100 pixels at a ratio of 2 make a view of 100 by 50.
  view->resize(image.deviceIndependentSize().toSize());
  view->setPixmap(QPixmap::fromImage(image));
}

}  // namespace zm::ui
