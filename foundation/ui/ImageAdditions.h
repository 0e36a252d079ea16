#pragma once
// Turning and resizing images, and turning a photo upright by its EXIF orientation.

#include <QByteArray>
#include <QImage>
#include <QSize>

class QLabel;

namespace zm::ui {

// The image turned by the angle in degrees, positive counter-clockwise. Angles are reduced modulo 360
// (0 returns the image itself); images over 8192 points wide or high come back unchanged (logged).
// Quarter and half turns keep every pixel; other angles give a transparent square whose side is the
// larger dimension plus 20 (logged, as only quarter turns are in use).
QImage imageRotated(const QImage& image, float degrees);

// The image as a viewer shows it for EXIF orientation 1 to 8 (3: a half turn, 6: a quarter turn
// clockwise, 8: a quarter turn counter-clockwise, 2, 4, 5, 7: the mirrored forms); the image itself for
// any other value.
QImage imageRotatedByExifTag(const QImage& image, int orientation);

// The EXIF orientation (2 to 8) stored in the image data; 0 when there is none or it is the normal 1.
int exifOrientation(const QByteArray& imageData);

// Decodes image data as stored, without applying its orientation, so it can be turned exactly once.
QImage imageFromDataWithoutOrientation(const QByteArray& imageData);

// A new 32-bit RGBA image of the size into which the whole source is drawn; a null image when the
// source is null or the size is empty.
QImage resizedImage(const QImage& image, const QSize& pixelSize);

// Gives the view the image's size, keeping its position, and shows the image.
void setImageAndFrame(QLabel* view, const QImage& image);

}  // namespace zm::ui
