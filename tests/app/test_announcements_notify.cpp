// User notifications: the posted title and text, the picture file, and an image that cannot be saved.

#include "shell/Notifications.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <QFile>

namespace zm {
namespace {

struct Posted {
  QString title, text, image;
};

TEST(Notifications, TextImageAndBrokenImage) {
  test::TempHome home;
  Notifications n;
  std::vector<Posted> posted;
  n.post = [&posted](const QString& t, const QString& x, const QString& i) { posted.push_back({t, x, i}); };

  n.show("Radio", "Connection lost", std::nullopt);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].title, "Radio");
  EXPECT_EQ(posted[0].text, "Connection lost");
  EXPECT_TRUE(posted[0].image.isEmpty());

  QImage picture(8, 8, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  n.show("Elements", "Updated", picture);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[1].image, Notifications::imagePath());
  QImage back(posted[1].image, "PNG");
  EXPECT_EQ(back.size(), QSize(8, 8));

  // A picture that cannot be used costs only the picture, and the older file is not shown with it.
  test::LogCapture log;
  n.show("Log", "Contact logged", QImage());
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_TRUE(posted[2].image.isEmpty());
  EXPECT_TRUE(log.contains("saveImage:image ref"));
  EXPECT_FALSE(QFile::exists(Notifications::imagePath()));

  n.didActivateNotification("on my way");
  EXPECT_TRUE(log.contains("userNotificationCenter:didActivateNotification:[on my way]"));
}

}  // namespace
}  // namespace zm
