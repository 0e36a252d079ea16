// Image additions: turning by angles, EXIF orientation of real photos, resizing, image views.

#include "foundation/ui/ImageAdditions.h"
#include "tests/support/LogCapture.h"

#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>

namespace zm::ui {
namespace {

// Blue with one red pixel at the top left.
QImage markedImage(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::blue);
  // One odd pixel in a corner is enough to tell a quarter turn from its opposite, a half turn or a
  // mirror image.
  image.setPixelColor(0, 0, Qt::red);
  return image;
}

TEST(ImageRotation, QuarterAndHalfTurnsMoveEveryPixel) {
  // For a picture 100 wide and 50 high, a quarter turn counter-clockwise takes (0, 0) to (0, 99),
  // since the old width becomes the height. Angles a whole turn apart agree: -270 and 450 both act
  // as 90.
  struct Case {
    float degrees;
    QSize size;
    QPoint red;  // where the top-left pixel lands
  };
  // Positive angles turn counter-clockwise: the top-left corner goes to the bottom left.
  const Case cases[] = {
      {90, {50, 100}, {0, 99}},   {-270, {50, 100}, {0, 99}}, {450, {50, 100}, {0, 99}},
      {-90, {50, 100}, {49, 0}},  {270, {50, 100}, {49, 0}},  {180, {100, 50}, {99, 49}},
      {-180, {100, 50}, {99, 49}},
  };
  const QImage image = markedImage(100, 50);
  for (const Case& c : cases) {
    test::LogCapture log;
    const QImage turned = imageRotated(image, c.degrees);
    EXPECT_EQ(turned.size(), c.size) << c.degrees;
    EXPECT_EQ(turned.pixelColor(c.red), QColor(Qt::red)) << c.degrees;
    // Exactly one red pixel may remain. Smoothing or an offset of one would blend it, double it or
    // push it out of the picture.
    int red = 0;
    for (int y = 0; y < turned.height(); ++y)
      for (int x = 0; x < turned.width(); ++x) red += turned.pixelColor(x, y) == QColor(Qt::red);
    EXPECT_EQ(red, 1) << c.degrees;
    // Multiples of 90 degrees must not write the warning that other angles do.
    EXPECT_TRUE(log.lines().empty()) << c.degrees;
  }
}

TEST(ImageRotation, OtherAnglesWholeTurnsAndHugeImages) {
  const QImage image = markedImage(100, 50);
  {
    test::LogCapture log;
    const QImage turned = imageRotated(image, 45);
    // Turned by 45 degrees the picture needs about (100 + 50) / 1.414 = 106 pixels each way. The
    // canvas is 120 square, with the picture centred on (60, 60).
    EXPECT_EQ(turned.size(), QSize(120, 120));
    EXPECT_EQ(turned.pixelColor(0, 0).alpha(), 0) << "corners outside the picture stay transparent";
    EXPECT_EQ(turned.pixelColor(60, 60), QColor(Qt::blue));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"NSImage(Rotated): This code has only been tested for multiples "
                                                    "of 90 degrees. (TODO: test and remove this line)"});
  }
  for (const float degrees : {0.0f, 360.0f, -720.0f}) {
    test::LogCapture log;
    // Equal cache keys mean that the very same image data came back and nothing was redrawn.
    EXPECT_EQ(imageRotated(image, degrees).cacheKey(), image.cacheKey()) << degrees;
    EXPECT_TRUE(log.lines().empty());
  }
  {
    // The pixels are left unset because only the size matters: the width is refused before any
    // turning, and the image comes back as it was.
    const QImage huge(9000, 10, QImage::Format_ARGB32);
    test::LogCapture log;
    EXPECT_EQ(imageRotated(huge, 90).cacheKey(), huge.cacheKey());
    EXPECT_EQ(log.lines(), std::vector<std::string>{"imageRotated: Too Large:width: 9000.000000, height: 10.000000, "});
  }
  // Orientation 1 and unknown tags leave the image alone.
  for (const int tag : {0, 1, 9, -6}) EXPECT_EQ(imageRotatedByExifTag(image, tag).cacheKey(), image.cacheKey());
}

// Fixtures made by tests/tools/make_exif_fixtures.py: one upright 48 x 32 picture (red, green, blue,
// white quadrants in reading order), stored turned or mirrored to match each EXIF orientation.
TEST(ImageRotation, PhotosComeOutUprightForEveryExifOrientation) {
  for (int tag = 1; tag <= 8; ++tag) {
    QFile file(QStringLiteral(ZM_FIXTURES_DIR "/images/exif_orientation_%1.jpg").arg(tag));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << tag;
    const QByteArray data = file.readAll();

    // Orientation 1 means upright and is reported as 0, the same answer as for data without any
    // orientation.
    EXPECT_EQ(exifOrientation(data), tag == 1 ? 0 : tag);
    const QImage stored = imageFromDataWithoutOrientation(data);
    ASSERT_FALSE(stored.isNull()) << tag;
    // Orientations 5 to 8 include a quarter turn, so the stored picture is 32 wide and 48 high.
    // Decoding must leave it so, or the turn below would be applied a second time.
    EXPECT_EQ(stored.size(), tag >= 5 ? QSize(32, 48) : QSize(48, 32)) << "decoded as stored, tag " << tag;

    const QImage upright = imageRotatedByExifTag(stored, exifOrientation(data));
    ASSERT_EQ(upright.size(), QSize(48, 32)) << tag;
    // The points are the centres of the four 24 x 16 quadrants, far from the edges where JPEG
    // compression mixes colours; the tolerance of 40 covers the loss that remains.
    const struct {
      QPoint at;
      QColor colour;
    } quadrants[] = {{{12, 8}, Qt::red}, {{36, 8}, Qt::green}, {{12, 24}, Qt::blue}, {{36, 24}, Qt::white}};
    for (const auto& q : quadrants) {
      const QColor got = upright.pixelColor(q.at);
      EXPECT_NEAR(got.red(), q.colour.red(), 40) << "tag " << tag << " at " << q.at.x() << "," << q.at.y();
      EXPECT_NEAR(got.green(), q.colour.green(), 40) << "tag " << tag << " at " << q.at.x() << "," << q.at.y();
      EXPECT_NEAR(got.blue(), q.colour.blue(), 40) << "tag " << tag << " at " << q.at.x() << "," << q.at.y();
    }
  }
  // Data that is no image gives no orientation and a null image instead of an error.
  EXPECT_EQ(exifOrientation("not an image"), 0);
  EXPECT_TRUE(imageFromDataWithoutOrientation("not an image").isNull());
}

TEST(ImageResize, DrawsTheWholeSourceIntoTheNewSize) {
  QImage source(100, 50, QImage::Format_ARGB32);
  source.fill(Qt::blue);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) source.setPixelColor(x, y, Qt::red);  // left half red

  // Scaled down five times, the border between red and blue falls at x = 10. The samples at 2 and
  // 17 are well clear of it, so smoothing cannot tint them.
  const QImage resized = resizedImage(source, QSize(20, 10));
  EXPECT_EQ(resized.size(), QSize(20, 10));
  EXPECT_EQ(resized.format(), QImage::Format_RGBA8888);
  EXPECT_EQ(resized.pixelColor(2, 5), QColor(Qt::red));
  EXPECT_EQ(resized.pixelColor(17, 5), QColor(Qt::blue));

  EXPECT_TRUE(resizedImage(QImage(), QSize(20, 10)).isNull());
  // A target with a zero side gives a null image, just like a null source.
  EXPECT_TRUE(resizedImage(source, QSize(0, 10)).isNull());
}

TEST(ImageView, SetImageAndFrameKeepsTheOrigin) {
  QLabel view;
  view.setGeometry(5, 7, 10, 10);
  // The label grows from 10 x 10 to the size of the picture while its corner stays at (5, 7).
  setImageAndFrame(&view, markedImage(100, 50));
  EXPECT_EQ(view.geometry(), QRect(5, 7, 100, 50));
  EXPECT_EQ(view.pixmap().size(), QSize(100, 50));
}

}  // namespace
}  // namespace zm::ui
