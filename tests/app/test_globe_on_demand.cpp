// The program as main builds it keeps the globe's 3D stack out of a start with the 2D map shown, and
// sets it up when the operator first selects the globe's tab; a picture of the globe asked for right
// then (the snapshot, the gateway's upload) waits for the Earth's image instead of showing a plain
// sphere, and gives up on an image that never comes.

#include "app/Composition.h"
#include "app/ui/MainWindow.h"
#include "maps/ui/MapsAttach.h"
#include "maps/ui/Quesa3DView.h"
#include "platform/dispatch/MainQueue.h"
#include "tests/support/DesktopHelpers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempHome.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

namespace zm {
namespace {

TEST(GlobeOnDemand, StartWithTheTwoDMapLeavesTheGlobeUnmadeUntilItsTabIsSelected) {
  test::TempHome home;
  test::LogCapture log;
  Composition program;
  program.shell().defaults.setValue("check_for_updates", false);
  ASSERT_TRUE(program.launch({}));
  program.openWindows();
  mainQueue().pump();
  MapsSubsystem* maps = program.maps();
  ASSERT_NE(maps, nullptr);
  ASSERT_EQ(program.window()->mapTabs()->currentWidget(), maps->page2D.data());
  EXPECT_EQ(maps->globe, nullptr);
  EXPECT_FALSE(log.contains("Quesa3DViewDelegate:assureQD3DInit"));
  EXPECT_FALSE(log.contains("setupQD3D"));

  program.window()->mapTabs()->setCurrentWidget(maps->page3D);
  mainQueue().pump();
  ASSERT_NE(maps->globe, nullptr) << "made once its tab is shown";
  EXPECT_TRUE(maps->globe->isVisible());
  EXPECT_EQ(log.count("Quesa3DViewDelegate:assureQD3DInit"), 1);
  if (maps->globe->quesaAvailable()) {
    EXPECT_TRUE(maps->globe->viewReady()) << "started with the maps";
  }
  program.shutDown();
}

// Share of the picture's middle (where the Earth's disc lies) in the shipped map's ocean blue; a plain
// sphere, lit white, grey and pink, has none of it.
double oceanShare(const QImage& picture) {
  int ocean = 0, all = 0;
  for (int y = picture.height() / 4; y < picture.height() * 3 / 4; y += 2)
    for (int x = picture.width() / 4; x < picture.width() * 3 / 4; x += 2) {
      const QRgb c = picture.pixel(x, y);
      ++all;
      if (qBlue(c) > qRed(c) + 30 && qGreen(c) > qRed(c) + 15) ++ocean;
    }
  return all ? double(ocean) / all : 0;
}

// The program started on the 2D map, with stand-ins for the desktop's viewer.
class FirstGlobePicture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::fakeHelper(bin, "xdg-open"));
    program.shell().defaults.setValue("check_for_updates", false);
    ASSERT_TRUE(program.launch({}));
    program.openWindows();
    mainQueue().pump();
    maps = program.maps();
    ASSERT_NE(maps, nullptr);
    ASSERT_EQ(maps->globe, nullptr);
  }
  void TearDown() override { program.shutDown(); }

  // The operator's quick hand: the globe's tab and, in the same moment, its snapshot.
  void switchAndSnap() {
    program.window()->mapTabs()->setCurrentWidget(maps->page3D);
    maps->snapshot3DAction->trigger();
  }
  QStringList snapshots() {
    return QDir(program.shell().app.snapShotPath()).entryList({"*_3D.png"}, QDir::Files);
  }
  QImage snapshot() {
    const QStringList files = snapshots();
    return files.size() == 1 ? QImage(program.shell().app.snapShotPath() + "/" + files[0], "PNG") : QImage();
  }

  test::TempHome home;
  test::LogCapture log;
  const QString bin = home.file("bin");
  test::OnlyOnPath path{bin};
  Composition program;
  MapsSubsystem* maps = nullptr;
};

TEST_F(FirstGlobePicture, SnapshotAtTheGlobesFirstShowingWaitsForTheEarthsImage) {
  switchAndSnap();
  ASSERT_NE(maps->globe, nullptr) << "made for the picture";
  if (!maps->globe->quesaAvailable()) GTEST_SKIP() << "no OpenGL 3.3 context";
  EXPECT_TRUE(snapshots().isEmpty()) << "written before the Earth's image was read";
  ASSERT_TRUE(mainQueue().pumpUntil([&] { return !snapshots().isEmpty(); }, 20.0));
  EXPECT_EQ(maps->controller->globeScene().textures().pending(), 0);
  const QImage first = snapshot();
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.size(), maps->globe->size() * maps->globe->devicePixelRatio());
  EXPECT_GT(oceanShare(first), 0.15) << "a plain sphere";
  EXPECT_FALSE(log.contains("globePicture:"));
  // Written and opened as any snapshot.
  ASSERT_TRUE(mainQueue().pumpUntil([&] { return !test::helperArgs(bin, "xdg-open").isEmpty(); }, 10.0));
  EXPECT_TRUE(test::helperArgs(bin, "xdg-open").value(0).endsWith("_3D.png"));
}

TEST_F(FirstGlobePicture, GatewayPictureAtTheGlobesFirstShowingWaitsForTheEarthsImage) {
  program.window()->mapTabs()->setCurrentWidget(maps->page3D);
  auto png = std::make_shared<std::optional<QByteArray>>();
  program.shell().ports.maps.gatewayPngData(0.5, [png](const QByteArray& data) { *png = data; });
  ASSERT_NE(maps->globe, nullptr);
  if (!maps->globe->quesaAvailable()) GTEST_SKIP() << "no OpenGL 3.3 context";
  EXPECT_FALSE(png->has_value()) << "answered before the Earth's image was read";
  ASSERT_TRUE(mainQueue().pumpUntil([&] { return png->has_value(); }, 20.0));
  const QImage picture = QImage::fromData(**png, "PNG");
  ASSERT_FALSE(picture.isNull());
  EXPECT_GT(oceanShare(picture), 0.15) << "a plain sphere";
}

// The resources with an Earth image whose reader waits until the object goes (a file on a stalled
// share); the program reads them from here meanwhile.
class StuckEarthImage {
 public:
  StuckEarthImage() : saved_(qgetenv("ZELMORA_RESOURCES")) {
    QDir().mkpath(dir_.filePath("maps"));
    ok_ = ::mkfifo(QFile::encodeName(fifo()).constData(), 0600) == 0 &&
          QFile::link(QStringLiteral(ZM_SOURCE_DIR "/resources/maps/moon.jpg"), dir_.filePath("maps/moon.jpg"));
    qputenv("ZELMORA_RESOURCES", dir_.path().toLocal8Bit());
  }
  ~StuckEarthImage() {
    release();
    if (saved_.isEmpty())
      qunsetenv("ZELMORA_RESOURCES");
    else
      qputenv("ZELMORA_RESOURCES", saved_);
  }
  bool ok() const { return ok_; }
  // Lets a reader waiting on the image go (it reads an empty image); false when none waits.
  bool release() const {
    const int fd = ::open(QFile::encodeName(fifo()).constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return false;
    ::close(fd);
    return true;
  }

 private:
  QString fifo() const { return dir_.filePath("maps/map_1024.jpg"); }
  QTemporaryDir dir_;
  QByteArray saved_;
  bool ok_ = false;
};

// The program ends while the picture waits: neither the image's late arrival nor the bound reaches
// the maps that went.
TEST_F(FirstGlobePicture, ProgramEndedWhileThePictureWaitsTakesNone) {
  StuckEarthImage stuck;
  ASSERT_TRUE(stuck.ok());
  maps->controller->globePictureWaitSeconds = 1.0;
  switchAndSnap();
  ASSERT_NE(maps->globe, nullptr);
  if (!maps->globe->quesaAvailable()) GTEST_SKIP() << "no OpenGL 3.3 context";
  ASSERT_GT(maps->controller->globeScene().textures().pending(), 0);
  program.shutDown();
  // Taken while the end ran, if the bound passed meanwhile; never after.
  const QStringList atEnd = snapshots();
  const int linesAtEnd = log.count("globePicture:");
  EXPECT_TRUE(stuck.release());
  mainQueue().pumpUntil([] { return false; }, 1.5);
  EXPECT_EQ(snapshots(), atEnd);
  EXPECT_EQ(log.count("globePicture:"), linesAtEnd);
}

// An Earth image that never comes: the picture is taken after the bound, without it, and the log
// says so; the image's late end gives no second picture.
TEST_F(FirstGlobePicture, SnapshotTakesWhatThereIsOnceTheWaitIsOver) {
  StuckEarthImage stuck;
  ASSERT_TRUE(stuck.ok());
  maps->controller->globePictureWaitSeconds = 0.5;
  switchAndSnap();
  ASSERT_NE(maps->globe, nullptr);
  if (!maps->globe->quesaAvailable()) GTEST_SKIP() << "no OpenGL 3.3 context";
  ASSERT_TRUE(mainQueue().pumpUntil([&] { return !snapshots().isEmpty(); }, 20.0));
  EXPECT_EQ(log.count("globePicture:the globe's images are not read after 0.5 s; the picture is taken without them"), 1);
  EXPECT_EQ(maps->controller->globeScene().textures().pending(), 2) << "the Earth's and the moon's images came after all";
  const QImage picture = snapshot();
  ASSERT_FALSE(picture.isNull());
  EXPECT_LT(oceanShare(picture), 0.05);

  EXPECT_TRUE(stuck.release());
  ASSERT_TRUE(mainQueue().pumpUntil([&] { return maps->controller->globeScene().textures().pending() == 0; }, 20.0));
  EXPECT_TRUE(log.contains("createTextureFromFile:No NSBitmapImageRep, fileName:[/map_1024.jpg]"));
  EXPECT_EQ(snapshots().size(), 1) << "one picture for one request";
}

}  // namespace
}  // namespace zm
